#pragma once

// The basic URL parser, as a state machine whose states carry the names the
// URL Standard gives them. It writes the URL's serialization as it goes, so
// the URL record and its serialization are built in one pass.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "url/code_points.h"
#include "url/output.h"
#include "url/url.h"

namespace url {

// The longest serialization a Url holds: its offsets are 32-bit.
inline constexpr std::size_t max_href_length = UINT32_MAX;

// The input without its ASCII tabs and newlines, which the parser drops
// wherever they are.
std::string remove_ascii_tab_or_newline(std::string_view input);

// parse() with a bound on the length of the serialization other than
// max_href_length, so that tests can reach it with small inputs.
std::expected<Url, Error> parse_with_limit(std::string_view input, const Url* base,
                                           std::size_t limit);

class Parser {
  public:
    // Input is UTF-8 with no leading or trailing C0 control or space and no
    // ASCII tab or newline.
    Parser(std::string_view input, const Url* base, Url& url, std::size_t limit);

    std::expected<void, ErrorKind> run();

  private:
    enum class State : std::uint8_t {
        scheme_start,
        scheme,
        no_scheme,
        special_relative_or_authority,
        path_or_authority,
        relative,
        relative_slash,
        special_authority_slashes,
        special_authority_ignore_slashes,
        authority,
        host,
        port,
        file,
        file_slash,
        file_host,
        path_start,
        path,
        opaque_path,
        query,
        fragment,
        done,
    };
    using Next = std::expected<State, ErrorKind>;

    Next run_state(State state);
    Next scheme_start_state();
    Next scheme_state();
    Next no_scheme_state();
    Next special_relative_or_authority_state();
    Next path_or_authority_state();
    Next relative_state();
    Next relative_slash_state();
    Next special_authority_slashes_state();
    Next special_authority_ignore_slashes_state();
    Next authority_state();
    Next host_state();
    Next port_state();
    Next file_state();
    Next file_slash_state();
    Next file_host_state();
    Next path_start_state();
    Next path_state();
    Next opaque_path_state();
    Next query_state();
    Next fragment_state();

    // c, the code point at the pointer, as the Standard calls it.
    bool at_eof() const { return pointer_ >= input_.size(); }
    bool c_is(char expected) const { return !at_eof() && input_[pointer_] == expected; }
    // Whether c is '/', or '\' in a special URL.
    bool c_is_slash() const { return c_is('/') || (url_.special_ && c_is('\\')); }
    std::string_view rest() const { return input_.substr(pointer_); }
    // The delimiter bits of the code points that end an authority or a path segment.
    std::uint8_t component_ends() const {
        return url_.special_ ? ends_special_component : ends_component;
    }
    bool base_is_file() const;

    void set_scheme(std::string_view scheme);
    void begin_authority();
    void write_host(std::string_view host, HostKind kind);
    void begin_path();
    void begin_query();
    void begin_fragment();
    void copy_base_authority();
    void copy_base_path();
    void copy_base_query();
    void shorten_path();
    bool path_is_empty() const { return out_.size() == url_.pathname_start_; }
    void finish();

    std::string_view input_;
    std::size_t pointer_ = 0;
    const Url* base_;
    Url& url_;
    Output out_;
    bool path_begun_ = false;
    bool file_ = false;  // the scheme is "file"
};

}  // namespace url
