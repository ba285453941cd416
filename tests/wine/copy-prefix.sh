#!/usr/bin/env bash
# Makes a Wine prefix of its own from the booted template (make-prefix-template.sh): Wine's own
# files are only read, so they are linked; what it writes in place (the registry, the user
# profile) is copied. The user's folders (Desktop, Documents...) become links to $HOME, as in a
# prefix booted for that home: the template's name the boot's home, which is gone, and Wine
# takes a fifth of a second longer to start with them. Usage: copy-prefix.sh TEMPLATE PREFIX
set -euo pipefail
template=$1 prefix=$2
cp -al "$template" "$prefix"
for file in "$template"/*.reg; do
    cp --remove-destination "$file" "$prefix/"
done
rm -rf "$prefix/drive_c/users"
cp -a "$template/drive_c/users" "$prefix/drive_c/"
find "$prefix/drive_c/users" -type l -exec ln -sfn "$HOME" {} \;
