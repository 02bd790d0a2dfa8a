/*
 * Reads named members out of a call's JSON arguments, each reader giving either a typed value or
 * the text of the failure to hand back to the page. member finds a member only when the arguments
 * are an object, and absent counts a missing member and a JSON null alike, so both give the
 * optional readers nothing and the required ones "is missing". Each required reader is the
 * optional one with a missing check on top.
 */
#include "host/args.h"

#include <cmath>

namespace host::families {

namespace {

// Arguments that are not an object, such as an array, yield no member at all, so every name in
// them reads as absent.
const Json* member(const Json& args, std::string_view name) {
    if (!args.is_object()) {
        return nullptr;
    }
    auto found = args.find(name);
    return found == args.end() ? nullptr : &*found;
}

bool absent(const Json* value) {
    return value == nullptr || value->is_null();
}

std::unexpected<std::string> missing(std::string_view name) {
    return std::unexpected("the argument \"" + std::string{name} + "\" is missing");
}

}  // namespace

std::string bad_argument(std::string_view name, std::string_view must) {
    return "the argument \"" + std::string{name} + "\" must be " + std::string{must};
}

// A wrong type passes its own error through; only an absent or null member becomes the missing
// error, such as: the argument "path" is missing.
Result<std::string> string_arg(const Json& args, std::string_view name) {
    auto value = optional_string_arg(args, name);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value) {
        return missing(name);
    }
    return std::move(**value);
}

Result<std::optional<std::string>> optional_string_arg(const Json& args, std::string_view name) {
    const Json* value = member(args, name);
    if (absent(value)) {
        return std::optional<std::string>{};
    }
    if (!value->is_string()) {
        return std::unexpected(bad_argument(name, "a string"));
    }
    return value->get<std::string>();
}

Result<bool> bool_arg(const Json& args, std::string_view name) {
    auto value = optional_bool_arg(args, name);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value) {
        return missing(name);
    }
    return **value;
}

Result<std::optional<bool>> optional_bool_arg(const Json& args, std::string_view name) {
    const Json* value = member(args, name);
    if (absent(value)) {
        return std::optional<bool>{};
    }
    if (!value->is_boolean()) {
        return std::unexpected(bad_argument(name, "true or false"));
    }
    return value->get<bool>();
}

Result<std::int64_t> integer_arg(const Json& args, std::string_view name, std::int64_t low,
                                 std::int64_t high) {
    auto value = optional_integer_arg(args, name, low, high);
    if (!value) {
        return std::unexpected(value.error());
    }
    if (!*value) {
        return missing(name);
    }
    return **value;
}

Result<std::optional<std::int64_t>> optional_integer_arg(const Json& args, std::string_view name,
                                                         std::int64_t low, std::int64_t high) {
    const Json* value = member(args, name);
    if (absent(value)) {
        return std::optional<std::int64_t>{};
    }
    // Built before the type is known so all three branches and the final fallthrough name the same
    // range, such as: a whole number from 0 to 10.
    auto range = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
    // Pages send numbers as doubles; 3.0 is a whole number, 3.5 is not.
    if (value->is_number_float()) {
        // With low 0 and high 10: 3.0 gives 3, 3.5 fails the trunc test, 11.0 fails the bound, and
        // NaN and infinities fail isfinite. The largest_id cap also refuses floats beyond 2^53 - 1
        // even when the bounds are wider.
        double number = value->get<double>();
        // Compared as doubles, which hold the bounds exactly up to 2^53; past
        // that the cast below would be out of range.
        if (!std::isfinite(number) || number != std::trunc(number) ||
            number < static_cast<double>(low) || number > static_cast<double>(high) ||
            std::abs(number) > static_cast<double>(largest_id)) {
            return std::unexpected(bad_argument(name, range));
        }
        return static_cast<std::int64_t>(number);
    }
    // Unsigned values are checked first because nlohmann's is_number_integer is also true for
    // them, so the signed branch below sees only signed ones; with a non-negative high, comparing
    // as unsigned refuses values above INT64_MAX before any cast.
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(high) || static_cast<std::int64_t>(number) < low) {
            return std::unexpected(bad_argument(name, range));
        }
        return static_cast<std::int64_t>(number);
    }
    if (value->is_number_integer()) {
        auto number = value->get<std::int64_t>();
        if (number < low || number > high) {
            return std::unexpected(bad_argument(name, range));
        }
        return number;
    }
    // Strings, booleans, arrays and objects all end here, with the same range text.
    return std::unexpected(bad_argument(name, range));
}

Result<double> number_arg(const Json& args, std::string_view name) {
    const Json* value = member(args, name);
    if (absent(value)) {
        return missing(name);
    }
    // Integers pass too, read as doubles; a non-finite float is refused.
    if (!value->is_number() || !std::isfinite(value->get<double>())) {
        return std::unexpected(bad_argument(name, "a number"));
    }
    return value->get<double>();
}

Result<std::vector<std::string>> string_list_arg(const Json& args, std::string_view name) {
    const Json* value = member(args, name);
    if (absent(value)) {
        return missing(name);
    }
    if (!value->is_array()) {
        return std::unexpected(bad_argument(name, "an array of strings"));
    }
    // The first element that is not a string fails the whole list; no partial list is returned.
    std::vector<std::string> texts;
    for (const auto& item : *value) {
        if (!item.is_string()) {
            return std::unexpected(bad_argument(name, "an array of strings"));
        }
        texts.push_back(item.get<std::string>());
    }
    return texts;
}

Result<std::vector<std::uint8_t>> bytes_arg(const Json& args, std::string_view name) {
    const Json* value = member(args, name);
    if (absent(value)) {
        return missing(name);
    }
    auto must = "an array of bytes (whole numbers from 0 to 255)";
    if (!value->is_array()) {
        return std::unexpected(bad_argument(name, must));
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(value->size());
    // For example 0, 255 and 7.0 are accepted while 256, -1 and 1.5 are not; NaN fails the
    // whole-number test and infinities fail the bounds, so the cast only ever sees values from 0
    // to 255.
    for (const auto& item : *value) {
        // Integers, signed or not, and doubles that are whole (as pages send them).
        bool whole =
            item.is_number_integer() ||
            (item.is_number_float() && item.get<double>() == std::trunc(item.get<double>()));
        if (!whole || item.get<double>() < 0 || item.get<double>() > 255) {
            return std::unexpected(bad_argument(name, must));
        }
        bytes.push_back(static_cast<std::uint8_t>(item.get<double>()));
    }
    return bytes;
}

// Returns a copy, so the result outlives args; a null member and an absent one look the same here.
Json member_of(const Json& args, std::string_view name) {
    const Json* value = member(args, name);
    return value != nullptr ? *value : Json(nullptr);
}

Result<const Json*> object_arg(const Json& args, std::string_view name) {
    const Json* value = member(args, name);
    if (absent(value)) {
        return missing(name);
    }
    if (!value->is_object()) {
        return std::unexpected(bad_argument(name, "an object"));
    }
    // The pointer points into args and is valid only while args lives unchanged.
    return value;
}

}  // namespace host::families
