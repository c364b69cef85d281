// The host protocol's JSON form of automation values.
//
// Requests: string = text; integer = 32-bit integer (double when out of range); other
// number = double; true/false = boolean; null = null; {"date": "yyyy-mm-ddThh:nn:ss.zzz"}
// = date (seconds and milliseconds optional, "T" or a blank); {"empty": true} = empty.
// Results: {"value": V, "vt": "text|int|double|bool|date|null|empty"}, without "value" for
// empty; dates in the request's form. Pure functions; thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "frame/variant.h"

namespace sorrel::host {

// A request that does not have the protocol's form.
class RequestError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws RequestError for a value of no known form.
Variant VariantFromJson(const nlohmann::json& value);
nlohmann::json TypedJson(const Variant& value);

}  // namespace sorrel::host
