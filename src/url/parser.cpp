#include "url/parser.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "url/code_points.h"
#include "url/host.h"
#include "url/percent_encode.h"
#include "url/scheme.h"
#include "url/utf8.h"

namespace url {
namespace {

std::uint32_t offset(std::size_t position) {
    return static_cast<std::uint32_t>(position);
}

bool equals_ignoring_case(std::string_view a, std::string_view lower) {
    return a.size() == lower.size() &&
           std::equal(a.begin(), a.end(), lower.begin(),
                      [](char x, char y) { return ascii_lowercase(x) == y; });
}

// "." or "%2e", in any case.
bool is_single_dot_segment(std::string_view segment) {
    return segment == "." || equals_ignoring_case(segment, "%2e");
}

// "..", ".%2e", "%2e." or "%2e%2e", in any case.
bool is_double_dot_segment(std::string_view segment) {
    return segment == ".." || equals_ignoring_case(segment, ".%2e") ||
           equals_ignoring_case(segment, "%2e.") || equals_ignoring_case(segment, "%2e%2e");
}

// The input without leading and trailing C0 control or space.
std::string_view trim_c0_control_or_space(std::string_view input) {
    while (!input.empty() && is_c0_control_or_space(input.front())) {
        input.remove_prefix(1);
    }
    while (!input.empty() && is_c0_control_or_space(input.back())) {
        input.remove_suffix(1);
    }
    return input;
}

// Whether a byte of the word is zero, for each byte at once.
constexpr bool has_zero_byte(std::uint64_t word) {
    return ((word - 0x0101010101010101ULL) & ~word & 0x8080808080808080ULL) != 0;
}

struct InputTraits {
    bool ascii = true;
    bool tab_or_newline = false;
};

// Whether the input is ASCII and whether it holds an ASCII tab or newline,
// eight bytes at a time.
InputTraits scan_input(std::string_view input) {
    InputTraits traits;
    std::size_t i = 0;
    for (; i + 8 <= input.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, input.data() + i, 8);
        traits.ascii = traits.ascii && (word & 0x8080808080808080ULL) == 0;
        traits.tab_or_newline = traits.tab_or_newline ||
                                has_zero_byte(word ^ 0x0909090909090909ULL) ||
                                has_zero_byte(word ^ 0x0A0A0A0A0A0A0A0AULL) ||
                                has_zero_byte(word ^ 0x0D0D0D0D0D0D0D0DULL);
    }
    for (; i < input.size(); ++i) {
        traits.ascii = traits.ascii && static_cast<unsigned char>(input[i]) < 0x80;
        traits.tab_or_newline = traits.tab_or_newline || is_ascii_tab_or_newline(input[i]);
    }
    return traits;
}

}  // namespace

std::string remove_ascii_tab_or_newline(std::string_view input) {
    std::string output;
    output.reserve(input.size());
    std::copy_if(input.begin(), input.end(), std::back_inserter(output),
                 [](char c) { return !is_ascii_tab_or_newline(c); });
    return output;
}

Parser::Parser(std::string_view input, const Url* base, Url& url, std::size_t limit)
    : input_(input), base_(base), url_(url), out_(url.href_, limit) {
    // Room for the usual case, where the serialization is about as long as
    // the input (or the base and the input together).
    std::size_t expected_size = input.size() + (base != nullptr ? base->href().size() : 0) + 1;
    url.href_.reserve(std::min(expected_size, limit));
}

std::expected<void, ErrorKind> Parser::run() {
    State state = State::scheme_start;
    while (state != State::done) {
        auto next = run_state(state);
        // A state that ran out of room may have judged a cut-off host.
        if (out_.overflowed()) {
            return std::unexpected(ErrorKind::too_long);
        }
        if (!next) {
            return std::unexpected(next.error());
        }
        state = *next;
    }
    finish();
    if (out_.overflowed()) {
        return std::unexpected(ErrorKind::too_long);
    }
    return {};
}

// Each state reads c at pointer_. A state that consumes c moves pointer_ past
// it; where the Standard says "decrease pointer by 1", the state leaves
// pointer_ where it is, so that the next state reads the same c. States that
// take a run of code points at once (a scheme, a host, a path segment) move
// pointer_ to the code point that ended the run.
Parser::Next Parser::run_state(State state) {
    switch (state) {
        case State::scheme_start:
            return scheme_start_state();
        case State::scheme:
            return scheme_state();
        case State::no_scheme:
            return no_scheme_state();
        case State::special_relative_or_authority:
            return special_relative_or_authority_state();
        case State::path_or_authority:
            return path_or_authority_state();
        case State::relative:
            return relative_state();
        case State::relative_slash:
            return relative_slash_state();
        case State::special_authority_slashes:
            return special_authority_slashes_state();
        case State::special_authority_ignore_slashes:
            return special_authority_ignore_slashes_state();
        case State::authority:
            return authority_state();
        case State::host:
            return host_state();
        case State::port:
            return port_state();
        case State::file:
            return file_state();
        case State::file_slash:
            return file_slash_state();
        case State::file_host:
            return file_host_state();
        case State::path_start:
            return path_start_state();
        case State::path:
            return path_state();
        case State::opaque_path:
            return opaque_path_state();
        case State::query:
            return query_state();
        case State::fragment:
            return fragment_state();
        case State::done:
            break;
    }
    return State::done;
}

Parser::Next Parser::scheme_start_state() {
    // 1. If c is an ASCII alpha, it starts the scheme.
    if (!at_eof() && is_ascii_alpha(input_[pointer_])) {
        return State::scheme;
    }
    // 2. Otherwise there is no scheme; read c again there.
    return State::no_scheme;
}

Parser::Next Parser::scheme_state() {
    // 1. ASCII alphanumerics, '+', '-' and '.' go into the scheme.
    std::size_t end = pointer_;
    while (end < input_.size() && (is_ascii_alphanumeric(input_[end]) || input_[end] == '+' ||
                                   input_[end] == '-' || input_[end] == '.')) {
        ++end;
    }
    // 3. Anything else than ':' after them: start over, without a scheme.
    if (end == input_.size() || input_[end] != ':') {
        pointer_ = 0;
        return State::no_scheme;
    }
    // 2. On ':', set url's scheme to buffer.
    for (std::size_t i = pointer_; i < end; ++i) {
        out_.push_back(ascii_lowercase(input_[i]));
    }
    url_.scheme_end_ = offset(out_.size());
    out_.push_back(':');
    url_.special_ = is_special_scheme(url_.scheme());
    file_ = url_.scheme() == "file";
    pointer_ = end + 1;
    // 2.5. A file URL.
    if (file_) {
        return State::file;
    }
    // 2.6. A special URL with a base of the same scheme may be relative to it.
    if (url_.special_ && base_ != nullptr && base_->scheme() == url_.scheme()) {
        return State::special_relative_or_authority;
    }
    // 2.7.
    if (url_.special_) {
        return State::special_authority_slashes;
    }
    // 2.8. If remaining starts with '/', increase pointer by 1.
    if (c_is('/')) {
        ++pointer_;
        return State::path_or_authority;
    }
    // 2.9. Set url's path to the empty string.
    url_.opaque_path_ = true;
    return State::opaque_path;
}

Parser::Next Parser::no_scheme_state() {
    // 1. Without a base, or with a base that has an opaque path, only a
    // fragment can be resolved.
    if (base_ == nullptr || (base_->has_opaque_path() && !c_is('#'))) {
        return std::unexpected(ErrorKind::relative_url_without_base);
    }
    // 2. The base's scheme, path and query with a new fragment.
    if (base_->has_opaque_path()) {
        set_scheme(base_->scheme());
        url_.opaque_path_ = true;
        copy_base_path();
        copy_base_query();
        begin_fragment();
        ++pointer_;
        return State::fragment;
    }
    // 3. and 4.
    return base_is_file() ? State::file : State::relative;
}

Parser::Next Parser::special_relative_or_authority_state() {
    // 1. "//" starts an authority.
    if (c_is('/') && rest().starts_with("//")) {
        pointer_ += 2;
        return State::special_authority_ignore_slashes;
    }
    // 2. Otherwise the input is relative to the base.
    return State::relative;
}

Parser::Next Parser::path_or_authority_state() {
    // 1. A second '/' starts an authority.
    if (c_is('/')) {
        ++pointer_;
        return State::authority;
    }
    // 2.
    return State::path;
}

Parser::Next Parser::relative_state() {
    // 2. Set url's scheme to base's scheme (it may be there already).
    if (out_.empty()) {
        set_scheme(base_->scheme());
    }
    // 3. and 4.
    if (c_is_slash()) {
        ++pointer_;
        return State::relative_slash;
    }
    // 5.1. Take the base's credentials, host, port, path and query.
    copy_base_authority();
    copy_base_path();
    if (at_eof()) {
        copy_base_query();
        return State::done;
    }
    // 5.2. A new query.
    if (c_is('?')) {
        begin_query();
        ++pointer_;
        return State::query;
    }
    // 5.3. A new fragment, keeping the base's query.
    if (c_is('#')) {
        copy_base_query();
        begin_fragment();
        ++pointer_;
        return State::fragment;
    }
    // 5.4. A path relative to the base's directory, without its query.
    shorten_path();
    return State::path;
}

Parser::Next Parser::relative_slash_state() {
    // 1. Two slashes in a special URL start an authority.
    if (url_.special_ && c_is_slash()) {
        ++pointer_;
        return State::special_authority_ignore_slashes;
    }
    // 2. So do two slashes in another URL.
    if (c_is('/')) {
        ++pointer_;
        return State::authority;
    }
    // 3. One slash: a path from the root of the base's host.
    copy_base_authority();
    return State::path;
}

Parser::Next Parser::special_authority_slashes_state() {
    // 1. "//" as expected.
    if (c_is('/') && rest().starts_with("//")) {
        pointer_ += 2;
    }
    // 2. Otherwise the slashes are missing, which special URLs forgive.
    return State::special_authority_ignore_slashes;
}

Parser::Next Parser::special_authority_ignore_slashes_state() {
    // 2. Any number of further slashes, either way, are skipped.
    while (c_is('/') || c_is('\\')) {
        ++pointer_;
    }
    // 1.
    return State::authority;
}

Parser::Next Parser::authority_state() {
    begin_authority();
    // The authority runs to the first '/', '?', '#' (or '\' in a special URL);
    // the credentials end at its last '@'.
    const std::uint8_t ends = component_ends();
    std::size_t end = pointer_;
    std::size_t last_at = std::string_view::npos;
    for (; end < input_.size(); ++end) {
        std::uint8_t bits = delimiter_bits(input_[end]);
        if ((bits & ends) != 0) {
            break;
        }
        if ((bits & at_sign) != 0) {
            last_at = end;
        }
    }
    if (last_at != std::string_view::npos) {
        // 1. On '@', the buffer is the credentials: up to the first ':' the
        // username, after it the password. An earlier '@' in the buffer is
        // part of them, as is a later ':'; the userinfo set encodes both.
        std::string_view credentials = input_.substr(pointer_, last_at - pointer_);
        std::size_t colon = credentials.find(':');
        std::size_t start = out_.size();
        percent_encode(out_, credentials.substr(0, colon), EncodeSet::userinfo);
        url_.username_end_ = offset(out_.size());
        if (colon != std::string_view::npos && colon + 1 < credentials.size()) {
            out_.push_back(':');
            percent_encode(out_, credentials.substr(colon + 1), EncodeSet::userinfo);
        }
        if (out_.size() != start) {
            out_.push_back('@');
        }
        pointer_ = last_at + 1;
        // 2.1. Credentials and then no host.
        if (pointer_ == end) {
            return std::unexpected(ErrorKind::empty_host);
        }
    }
    url_.host_start_ = offset(out_.size());
    // 2.2. The rest of the authority is the host and the port.
    return State::host;
}

Parser::Next Parser::host_state() {
    const std::uint8_t ends = component_ends();
    std::size_t end = pointer_;
    bool inside_brackets = false;
    for (; end < input_.size(); ++end) {
        std::uint8_t bits = delimiter_bits(input_[end]);
        if ((bits & ends) != 0 || ((bits & colon) != 0 && !inside_brackets)) {
            break;
        }
        // 4. A ':' between brackets belongs to an IPv6 address.
        if ((bits & bracket) != 0) {
            inside_brackets = input_[end] == '[';
        }
    }
    std::string_view buffer = input_.substr(pointer_, end - pointer_);
    bool port_follows = end < input_.size() && input_[end] == ':';
    // 2.1. and 3.1. A port without a host, or a special URL without a host.
    if (buffer.empty() && (port_follows || url_.special_)) {
        return std::unexpected(ErrorKind::empty_host);
    }
    // 2.3. and 3.3. Parse the host.
    auto kind = parse_host(buffer, url_.special_ ? HostMode::special : HostMode::opaque, out_);
    if (!kind) {
        return std::unexpected(kind.error());
    }
    url_.host_kind_ = *kind;
    url_.host_end_ = offset(out_.size());
    pointer_ = end;
    if (port_follows) {
        ++pointer_;
        return State::port;
    }
    return State::path_start;
}

Parser::Next Parser::port_state() {
    // 1. ASCII digits make the port; its value stops counting past 65535.
    std::size_t end = pointer_;
    std::uint32_t value = 0;
    for (; end < input_.size() && is_ascii_digit(input_[end]); ++end) {
        value = std::min<std::uint32_t>(value * 10 + static_cast<std::uint32_t>(input_[end] - '0'),
                                        65536);
    }
    // 3. Anything else than the end of the authority after them.
    if (end < input_.size() && (delimiter_bits(input_[end]) & component_ends()) == 0) {
        return std::unexpected(ErrorKind::invalid_port_number);
    }
    std::string_view digits = input_.substr(pointer_, end - pointer_);
    pointer_ = end;
    if (digits.empty()) {
        return State::path_start;
    }
    // 2.1.2. Beyond 65535.
    if (value > 65535) {
        return std::unexpected(ErrorKind::invalid_port_number);
    }
    // 2.1.3. A default port is not kept. The port is written in decimal,
    // which is the digits without their leading zeros.
    auto port = static_cast<std::uint16_t>(value);
    if (port != default_port(url_.scheme())) {
        url_.port_ = port;
        out_.push_back(':');
        out_.append(digits.substr(std::min(digits.find_first_not_of('0'), digits.size() - 1)));
    }
    return State::path_start;
}

Parser::Next Parser::file_state() {
    // 1. and 2. Scheme "file", host the empty string.
    if (out_.empty()) {
        set_scheme("file");
    }
    begin_authority();
    url_.host_start_ = url_.host_end_ = offset(out_.size());
    url_.host_kind_ = HostKind::empty;
    // 3.
    if (c_is('/') || c_is('\\')) {
        ++pointer_;
        return State::file_slash;
    }
    // 5. No file base: the input is a path.
    if (!base_is_file()) {
        return State::path;
    }
    // 4.1. The base's host, path and query.
    write_host(base_->hostname(), base_->host_kind());
    copy_base_path();
    if (at_eof()) {
        copy_base_query();
        return State::done;
    }
    // 4.2.
    if (c_is('?')) {
        begin_query();
        ++pointer_;
        return State::query;
    }
    // 4.3.
    if (c_is('#')) {
        copy_base_query();
        begin_fragment();
        ++pointer_;
        return State::fragment;
    }
    // 4.4. Relative to the base's directory, unless a drive letter starts
    // a path of its own.
    if (!starts_with_windows_drive_letter(rest())) {
        shorten_path();
    } else {
        out_.truncate(url_.pathname_start_);
    }
    return State::path;
}

Parser::Next Parser::file_slash_state() {
    // 1.
    if (c_is('/') || c_is('\\')) {
        ++pointer_;
        return State::file_host;
    }
    // 2.1. A path from the root of the base's host, on the base's drive.
    if (base_is_file()) {
        write_host(base_->hostname(), base_->host_kind());
        begin_path();
        std::string_view base_path = base_->pathname();
        if (!starts_with_windows_drive_letter(rest()) && base_path.size() >= 3 &&
            is_normalized_windows_drive_letter(base_path.substr(1, 2)) &&
            (base_path.size() == 3 || base_path[3] == '/')) {
            out_.append(base_path.substr(0, 3));
        }
    }
    // 2.2.
    return State::path;
}

Parser::Next Parser::file_host_state() {
    // 2. The buffer runs to the first '/', '\', '?' or '#'.
    std::size_t end = pointer_;
    while (end < input_.size() && input_[end] != '/' && input_[end] != '\\' && input_[end] != '?' &&
           input_[end] != '#') {
        ++end;
    }
    std::string_view buffer = input_.substr(pointer_, end - pointer_);
    // 1.1. "file://C:/" has no host: the drive letter starts the path, where
    // the path state reads it again.
    if (is_windows_drive_letter(buffer)) {
        return State::path;
    }
    pointer_ = end;
    // 1.2. An empty host.
    if (buffer.empty()) {
        return State::path_start;
    }
    // 1.3. Parse the host; "localhost" is the empty host.
    auto kind = parse_host(buffer, HostMode::special, out_);
    if (!kind) {
        return std::unexpected(kind.error());
    }
    if (out_.view().substr(url_.host_start_) == "localhost") {
        out_.truncate(url_.host_start_);
        url_.host_kind_ = HostKind::empty;
    } else {
        url_.host_kind_ = *kind;
    }
    url_.host_end_ = offset(out_.size());
    return State::path_start;
}

Parser::Next Parser::path_start_state() {
    begin_path();
    // 1. A special URL always has a path; one leading '/' or '\' is its start.
    if (url_.special_) {
        if (c_is_slash()) {
            ++pointer_;
        }
        return State::path;
    }
    // 2.
    if (c_is('?')) {
        begin_query();
        ++pointer_;
        return State::query;
    }
    // 3.
    if (c_is('#')) {
        begin_fragment();
        ++pointer_;
        return State::fragment;
    }
    // 4.
    if (!at_eof()) {
        if (c_is('/')) {
            ++pointer_;
        }
        return State::path;
    }
    return State::done;
}

Parser::Next Parser::path_state() {
    begin_path();
    for (;;) {
        // 2. The buffer: one segment, up to '/', '\' (special), '?' or '#'.
        std::size_t end = pointer_;
        const std::uint8_t ends = component_ends();
        while (end < input_.size() && (delimiter_bits(input_[end]) & ends) == 0) {
            ++end;
        }
        std::string_view buffer = input_.substr(pointer_, end - pointer_);
        pointer_ = end;
        bool slash_follows = c_is_slash();
        if (is_double_dot_segment(buffer)) {
            // 1.2. ".." removes the last segment; at the end of the path it
            // leaves an empty one, so "/a/b/.." is "/a/".
            shorten_path();
            if (!slash_follows) {
                out_.push_back('/');
            }
        } else if (is_single_dot_segment(buffer)) {
            // 1.3. "." adds nothing but, at the end, an empty segment.
            if (!slash_follows) {
                out_.push_back('/');
            }
        } else {
            // 1.4. A file URL's first segment "C|" is the drive "C:".
            bool drive = file_ && path_is_empty() && is_windows_drive_letter(buffer);
            out_.push_back('/');
            if (drive) {
                out_.push_back(buffer[0]);
                out_.push_back(':');
            } else {
                percent_encode(out_, buffer, EncodeSet::path);
            }
        }
        if (at_eof()) {
            return State::done;
        }
        if (slash_follows) {
            ++pointer_;
            continue;
        }
        // 1.6. and 1.7.
        if (c_is('?')) {
            begin_query();
            ++pointer_;
            return State::query;
        }
        begin_fragment();
        ++pointer_;
        return State::fragment;
    }
}

Parser::Next Parser::opaque_path_state() {
    begin_path();
    std::size_t end = pointer_;
    while (end < input_.size() && input_[end] != '?' && input_[end] != '#') {
        ++end;
    }
    std::string_view path = input_.substr(pointer_, end - pointer_);
    pointer_ = end;
    // 3. A space right before '?' or '#' is encoded, so that it is not lost
    // as trailing space when the serialization is read again.
    bool space_before_delimiter = !at_eof() && path.ends_with(' ');
    if (space_before_delimiter) {
        path.remove_suffix(1);
    }
    // 4.
    percent_encode(out_, path, EncodeSet::c0_control);
    if (space_before_delimiter) {
        out_.append("%20");
    }
    if (at_eof()) {
        return State::done;
    }
    // 1. and 2.
    if (c_is('?')) {
        begin_query();
        ++pointer_;
        return State::query;
    }
    begin_fragment();
    ++pointer_;
    return State::fragment;
}

Parser::Next Parser::query_state() {
    // 2. The query runs to '#' or the end.
    std::size_t end = std::min(input_.find('#', pointer_), input_.size());
    percent_encode(out_, input_.substr(pointer_, end - pointer_),
                   url_.special_ ? EncodeSet::special_query : EncodeSet::query);
    pointer_ = end;
    if (at_eof()) {
        return State::done;
    }
    // 2.4.
    begin_fragment();
    ++pointer_;
    return State::fragment;
}

Parser::Next Parser::fragment_state() {
    percent_encode(out_, rest(), EncodeSet::fragment);
    pointer_ = input_.size();
    return State::done;
}

bool Parser::base_is_file() const {
    return base_ != nullptr && base_->scheme() == "file";
}

void Parser::set_scheme(std::string_view scheme) {
    out_.append(scheme);
    url_.scheme_end_ = offset(out_.size());
    out_.push_back(':');
    url_.special_ = is_special_scheme(scheme);
    file_ = scheme == "file";
}

// The URL has a host: "//" and, until credentials are written, empty ones.
void Parser::begin_authority() {
    out_.append("//");
    url_.username_end_ = url_.host_start_ = url_.host_end_ = offset(out_.size());
}

void Parser::write_host(std::string_view host, HostKind kind) {
    out_.append(host);
    url_.host_end_ = offset(out_.size());
    url_.host_kind_ = kind;
}

void Parser::begin_path() {
    if (path_begun_) {
        return;
    }
    path_begun_ = true;
    if (url_.host_kind_ == HostKind::none) {
        url_.username_end_ = url_.host_start_ = url_.host_end_ = offset(out_.size());
    }
    url_.pathname_start_ = offset(out_.size());
}

void Parser::begin_query() {
    begin_path();
    url_.query_start_ = offset(out_.size());
    out_.push_back('?');
}

void Parser::begin_fragment() {
    begin_path();
    url_.fragment_start_ = offset(out_.size());
    out_.push_back('#');
}

void Parser::copy_base_authority() {
    if (base_->host_kind() == HostKind::none) {
        return;
    }
    begin_authority();
    std::string_view base_href = base_->href();
    std::size_t credentials_start = base_->scheme_end_ + 3;
    out_.append(base_href.substr(credentials_start, base_->host_start_ - credentials_start));
    url_.username_end_ += offset(base_->username_end_ - credentials_start);
    url_.host_start_ = offset(out_.size());
    // The host and the port.
    out_.append(base_href.substr(base_->host_start_, base_->pathname_start_ - base_->host_start_));
    url_.host_end_ = url_.host_start_ + (base_->host_end_ - base_->host_start_);
    url_.host_kind_ = base_->host_kind();
    url_.port_ = base_->port_;
}

void Parser::copy_base_path() {
    begin_path();
    out_.append(base_->pathname());
}

void Parser::copy_base_query() {
    if (auto query = base_->query()) {
        begin_query();
        out_.append(*query);
    }
}

// Removes the path's last segment, but not the drive letter that is the only
// segment of a file URL's path.
void Parser::shorten_path() {
    std::string_view path = out_.view().substr(url_.pathname_start_);
    if (file_ && path.size() == 3 && is_normalized_windows_drive_letter(path.substr(1))) {
        return;
    }
    if (path.empty()) {
        return;
    }
    out_.truncate(url_.pathname_start_ + path.rfind('/'));
}

void Parser::finish() {
    begin_path();
    // A URL without a host whose path starts with an empty segment would read
    // back with the segment after it as its host: "/." in front keeps it a path.
    if (url_.host_kind_ != HostKind::none || url_.opaque_path_) {
        return;
    }
    std::size_t path_end =
        std::min({std::size_t{url_.query_start_}, std::size_t{url_.fragment_start_}, out_.size()});
    std::string_view path =
        out_.view().substr(url_.pathname_start_, path_end - url_.pathname_start_);
    if (path.starts_with("//")) {
        out_.insert(url_.pathname_start_, "/.");
        url_.username_end_ = url_.host_start_ = url_.host_end_ = url_.pathname_start_ + 2;
        url_.pathname_start_ += 2;
        if (url_.query_start_ != Url::absent) {
            url_.query_start_ += 2;
        }
        if (url_.fragment_start_ != Url::absent) {
            url_.fragment_start_ += 2;
        }
    }
}

std::expected<Url, Error> parse_with_limit(std::string_view input, const Url* base,
                                           std::size_t limit) {
    // Trimming first spares a copy for the newline that often ends a line
    // read from a file or a pipe. It touches only ASCII bytes, which no
    // ill-formed sequence replaced below ever takes in.
    input = trim_c0_control_or_space(input);
    // Bytes that are not UTF-8 read as U+FFFD.
    InputTraits traits = scan_input(input);
    std::string replaced;
    if (!traits.ascii && !is_valid_utf8(input)) {
        replaced = replace_invalid_utf8(input);
        input = replaced;
    }
    std::string without_tabs;
    if (traits.tab_or_newline) {
        without_tabs = remove_ascii_tab_or_newline(input);
        input = without_tabs;
    }
    Url url;
    Parser parser(input, base, url, limit);
    if (auto status = parser.run(); !status) {
        return std::unexpected(Error{status.error()});
    }
    return url;
}

std::expected<Url, Error> parse(std::string_view input, const Url* base) {
    return parse_with_limit(input, base, max_href_length);
}

}  // namespace url
