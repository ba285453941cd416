/*
 * Verifies an Ed25519 signature over a message that arrives in pieces. The constructor starts a
 * SHA-512 hash, addData extends it in call order, and verify finishes it and does the curve
 * arithmetic with Curve, on OpenSSL big numbers modulo p. Two flags carry failures along: usable
 * for the hashing, ok for the arithmetic. Once cleared, neither is set again in the same object,
 * so a failed step anywhere ends with verify returning false.
 */
#include "ed25519verifier.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>

namespace {

// The size of an encoded point and of a scalar. A signature is one of each: R in the first 32
// bytes, S in the last 32.
constexpr int keySize = 32;
constexpr int signatureSize = 64;
constexpr int hashSize = 64;
// The group order L = 2^252 + 27742317777372353535851937790883648493.
const char *const orderHex = "1000000000000000000000000000000014DEF9DEA2F79CD65812631A5CF5D3ED";
// The base point, encoded: y = 4/5, x even.
const unsigned char basePoint[keySize] = {0x58, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                                          0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66,
                                          0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0x66};

struct NumberFree {
    void operator()(BIGNUM *number) const { BN_free(number); }
};
struct ContextFree {
    void operator()(BN_CTX *context) const { BN_CTX_free(context); }
};
using Number = std::unique_ptr<BIGNUM, NumberFree>;

// Ed25519 stores its integers with the lowest byte first. The result is null when allocation
// fails, which the callers test.
Number littleEndian(const unsigned char *bytes, int size)
{
    return Number(BN_lebin2bn(bytes, size, nullptr));
}

// Arithmetic modulo p = 2^255 - 19 on the twisted Edwards curve -x^2 + y^2 = 1 + d x^2 y^2,
// points in extended coordinates (x = X/Z, y = Y/Z, x*y = T/Z). Any failed step of OpenSSL
// clears `ok`, and a result computed after that is never trusted.
class Curve
{
public:
    // Owns its four numbers and can be moved but not copied.
    struct Point {
        Number x, y, z, t;
    };

    // Derives the curve's constants. p must be ready first, because every helper used here reduces
    // modulo p.
    Curve()
    {
        BIGNUM *orderValue = nullptr;
        ok = context && p && one && BN_set_bit(p.get(), 255) && BN_sub_word(p.get(), 19) && BN_one(one.get())
             && BN_hex2bn(&orderValue, orderHex);
        // Takes ownership before the ok test, so the number is freed on failure as well.
        order.reset(orderValue);
        if (!ok)
            return;
        // d = -121665/121666 mod p, with the division done as a multiplication by the inverse.
        Number numerator = constant(121665);
        Number denominator = constant(121666);
        d = mul(sub(zero().get(), numerator.get()).get(), inverse(denominator.get()).get());
        d2 = add(d.get(), d.get());
        // The exponent is (p-1)/4. Squaring 2^((p-1)/4) gives 2^((p-1)/2), which is -1 because 2
        // has no square root modulo this p. The same with p = 13: 2^3 = 8, and 64 mod 13 = 12 =
        // -1.
        Number exponent = copy(p.get());
        ok = ok && BN_sub_word(exponent.get(), 1) && BN_rshift(exponent.get(), exponent.get(), 2);
        sqrtMinusOne = power(constant(2).get(), exponent.get());
        // (p-5)/8, the exponent for square roots in decode. The shift loses nothing, since p
        // leaves remainder 5 when divided by 8.
        decompressExponent = copy(p.get());
        ok = ok && BN_sub_word(decompressExponent.get(), 5)
             && BN_rshift(decompressExponent.get(), decompressExponent.get(), 3);
    }

    const BIGNUM *groupOrder() const { return order.get(); }
    BN_CTX *numbers() const { return context.get(); }

    // RFC 8032, 5.1.3; false for bytes that encode no point.
    bool decode(const unsigned char *bytes, Point *point)
    {
        unsigned char encoded[keySize];
        std::memcpy(encoded, bytes, keySize);
        // The top bit of the last byte holds the parity of x; the other 255 bits are y.
        const bool xOdd = encoded[keySize - 1] & 0x80;
        encoded[keySize - 1] &= 0x7f;
        Number y = littleEndian(encoded, keySize);
        // A y of p or more is refused, so that no y has a second encoding.
        if (!ok || !y || BN_cmp(y.get(), p.get()) >= 0)
            return false;
        // Solving the curve equation for x gives x^2 = u/v with u = y^2 - 1 and v = d*y^2 + 1. The
        // candidate x = u*v^3*(u*v^7)^((p-5)/8) finds the root without a separate inversion.
        Number yy = mul(y.get(), y.get());
        Number u = sub(yy.get(), one.get());
        Number v = add(mul(d.get(), yy.get()).get(), one.get());
        Number v3 = mul(mul(v.get(), v.get()).get(), v.get());
        Number v7 = mul(mul(v3.get(), v3.get()).get(), v.get());
        Number x = mul(mul(u.get(), v3.get()).get(),
                       power(mul(u.get(), v7.get()).get(), decompressExponent.get()).get());
        Number vxx = mul(v.get(), mul(x.get(), x.get()).get());
        // Must precede the comparisons: after a failed step the numbers hold no result.
        if (!ok)
            return false;
        // If v*x^2 is u, x is the root. If it is -u, multiplying x by the root of -1 corrects the
        // sign. Anything else means that no point has this y.
        if (BN_cmp(vxx.get(), u.get()) != 0) {
            if (BN_cmp(vxx.get(), sub(zero().get(), u.get()).get()) != 0)
                return false;
            x = mul(x.get(), sqrtMinusOne.get());
        }
        // Zero is its own negative, so an x of 0 with the parity bit set encodes nothing.
        if (!ok || (BN_is_zero(x.get()) && xOdd))
            return false;
        // p is odd, so x and p - x differ in parity and the stored bit picks one of them.
        if (bool(BN_is_odd(x.get())) != xOdd)
            x = sub(zero().get(), x.get());
        // Computed before the moves below, which leave x and y null.
        point->t = mul(x.get(), y.get());
        point->x = std::move(x);
        point->y = std::move(y);
        point->z = copy(one.get());
        return ok;
    }

    // RFC 8032, 5.1.2.
    bool encode(const Point &point, unsigned char *encoded)
    {
        // Dividing by Z gives the affine point. y is below 2^255, so the top bit of the last byte
        // is free for the parity of x.
        Number zInverse = inverse(point.z.get());
        Number x = mul(point.x.get(), zInverse.get());
        Number y = mul(point.y.get(), zInverse.get());
        ok = ok && BN_bn2lebinpad(y.get(), encoded, keySize) == keySize;
        if (ok && BN_is_odd(x.get()))
            encoded[keySize - 1] |= 0x80;
        return ok;
    }

    // RFC 8032, 5.1.4: one formula for every pair of points, doubling included.
    Point add(const Point &a, const Point &b)
    {
        // Both inputs are only read and the result is a new Point, which is what lets multiply
        // pass the same point twice and assign over it.
        Number A = mul(sub(a.y.get(), a.x.get()).get(), sub(b.y.get(), b.x.get()).get());
        Number B = mul(add(a.y.get(), a.x.get()).get(), add(b.y.get(), b.x.get()).get());
        Number C = mul(mul(a.t.get(), d2.get()).get(), b.t.get());
        Number D = mul(add(a.z.get(), a.z.get()).get(), b.z.get());
        Number E = sub(B.get(), A.get());
        Number F = sub(D.get(), C.get());
        Number G = add(D.get(), C.get());
        Number H = add(B.get(), A.get());
        return Point{mul(E.get(), F.get()), mul(G.get(), H.get()), mul(F.get(), G.get()), mul(E.get(), H.get())};
    }

    // The negative of (x, y) is (-x, y), so X changes sign and T, which stands for x*y, changes
    // with it.
    Point negate(const Point &point)
    {
        return Point{sub(zero().get(), point.x.get()), copy(point.y.get()), copy(point.z.get()),
                     sub(zero().get(), point.t.get())};
    }

    // Doubles and adds from the highest bit down. For scalar 5, binary 101, result becomes P, then
    // 2P, then 4P + P. Scalar 0 has no bits and returns the neutral point.
    Point multiply(const Point &point, const BIGNUM *scalar)
    {
        // The neutral point x = 0, y = 1.
        Point result{zero(), copy(one.get()), copy(one.get()), zero()};
        for (int bit = BN_num_bits(scalar) - 1; bit >= 0 && ok; --bit) {
            result = add(result, result);
            if (BN_is_bit_set(scalar, bit))
                result = add(result, point);
        }
        return result;
    }

    bool ok = false;

private:
    // Allocation failure clears ok and returns null. The arithmetic helpers test ok and their
    // operands before calling OpenSSL, so a null number never gets that far, and later steps fall
    // through quickly.
    Number fresh()
    {
        Number number(BN_new());
        ok = ok && number;
        return number;
    }
    Number zero()
    {
        Number number = fresh();
        if (number)
            BN_zero(number.get());
        return number;
    }
    Number constant(BN_ULONG value)
    {
        Number number = fresh();
        ok = ok && number && BN_set_word(number.get(), value);
        return number;
    }
    Number copy(const BIGNUM *value)
    {
        Number number(value ? BN_dup(value) : nullptr);
        ok = ok && number;
        return number;
    }
    Number add(const BIGNUM *a, const BIGNUM *b)
    {
        Number r = fresh();
        ok = ok && a && b && BN_mod_add(r.get(), a, b, p.get(), context.get());
        return r;
    }
    Number sub(const BIGNUM *a, const BIGNUM *b)
    {
        Number r = fresh();
        ok = ok && a && b && BN_mod_sub(r.get(), a, b, p.get(), context.get());
        return r;
    }
    Number mul(const BIGNUM *a, const BIGNUM *b)
    {
        Number r = fresh();
        ok = ok && a && b && BN_mod_mul(r.get(), a, b, p.get(), context.get());
        return r;
    }
    Number power(const BIGNUM *a, const BIGNUM *e)
    {
        Number r = fresh();
        ok = ok && a && e && BN_mod_exp(r.get(), a, e, p.get(), context.get());
        return r;
    }
    // Zero has no inverse: OpenSSL then returns null and ok is cleared.
    Number inverse(const BIGNUM *a)
    {
        Number r = fresh();
        ok = ok && a && BN_mod_inverse(r.get(), a, p.get(), context.get());
        return r;
    }

    // Scratch space shared by all modular operations. It is allocated, like p and one, before the
    // constructor's body runs.
    std::unique_ptr<BN_CTX, ContextFree> context{BN_CTX_new()};
    Number p{BN_new()};
    Number one{BN_new()};
    Number order;
    Number d;
    Number d2;
    Number sqrtMinusOne;
    Number decompressExponent;
};

} // namespace

void Ed25519Verifier::DigestFree::operator()(evp_md_ctx_st *context) const
{
    EVP_MD_CTX_free(context);
}

Ed25519Verifier::Ed25519Verifier(const QByteArray &publicKey, const QByteArray &signature)
    : publicKey(publicKey)
    , signature(signature)
    , digest(EVP_MD_CTX_new())
{
    // The hash covers R, the public key, then the message.
    usable = publicKey.size() == keySize && signature.size() == signatureSize && digest
             && EVP_DigestInit_ex(digest.get(), EVP_sha512(), nullptr) == 1
             && EVP_DigestUpdate(digest.get(), signature.constData(), keySize) == 1
             && EVP_DigestUpdate(digest.get(), publicKey.constData(), keySize) == 1;
}

Ed25519Verifier::~Ed25519Verifier() = default;

// Only the order of the bytes counts, not how they are split: "ab" then "c" hashes like "abc". A
// negative size spoils the object for good.
void Ed25519Verifier::addData(const char *data, qint64 size)
{
    usable = usable && size >= 0 && EVP_DigestUpdate(digest.get(), data, size_t(size)) == 1;
}

// Gives an answer once. A second call returns false whatever the first one found.
bool Ed25519Verifier::verify()
{
    unsigned char hash[hashSize];
    unsigned int hashLength = 0;
    if (!usable || EVP_DigestFinal_ex(digest.get(), hash, &hashLength) != 1 || hashLength != hashSize)
        return false;
    // The digest is finished, so later addData calls must not reach it.
    usable = false;

    Curve curve;
    const auto *signatureBytes = reinterpret_cast<const unsigned char *>(signature.constData());
    Number s = littleEndian(signatureBytes + keySize, keySize);
    Number k = littleEndian(hash, hashSize);
    // S must be below the group order L, because S + L would lead to the same point and give a
    // second valid signature. k is reduced modulo L, which leaves the point unchanged and roughly
    // halves the doublings in multiply.
    if (!curve.ok || !s || !k || BN_cmp(s.get(), curve.groupOrder()) >= 0
        || !BN_nnmod(k.get(), k.get(), curve.groupOrder(), curve.numbers()))
        return false;
    Curve::Point a;
    Curve::Point base;
    if (!curve.decode(reinterpret_cast<const unsigned char *>(publicKey.constData()), &a)
        || !curve.decode(basePoint, &base))
        return false;
    // R must equal [S]B - [k]A, compared as encoded.
    const Curve::Point expected = curve.add(curve.multiply(base, s.get()), curve.multiply(curve.negate(a), k.get()));
    unsigned char encoded[keySize];
    // encode returns false if any earlier curve step cleared ok, and && then keeps the unfilled
    // buffer from being compared.
    return curve.encode(expected, encoded) && CRYPTO_memcmp(encoded, signatureBytes, keySize) == 0;
}
