#pragma once

#include "formdecoding.h"

#include <string>

namespace httplib {
struct Request;
}

// A request as the routes and the request record see it: decoded query and form fields.
struct Incoming {
    std::string method;
    std::string path;
    Fields query;
    Fields form; // only for bodies of type application/x-www-form-urlencoded
    Fields headers; // as the client sent them; repeated headers joined with ", "

    static Incoming from(const httplib::Request &request);
    // The field's value, empty when absent.
    static std::string value(const Fields &fields, const std::string &key);
};
