#pragma once

// The text of the URL being built, bounded in length. Once an append would
// pass the bound, the output stops growing and remembers that it overflowed,
// so a huge input costs no more memory than the bound and the parser reports
// the overflow once it looks.

#include <cstddef>
#include <string>
#include <string_view>

namespace url {

class Output {
  public:
    Output(std::string& text, std::size_t limit) : text_(text), limit_(limit) {}

    void append(std::string_view part) {
        if (part.size() > limit_ - text_.size()) {
            overflowed_ = true;
            return;
        }
        text_.append(part);
    }

    void push_back(char c) {
        if (text_.size() == limit_) {
            overflowed_ = true;
            return;
        }
        text_.push_back(c);
    }

    void insert(std::size_t position, std::string_view part) {
        if (part.size() > limit_ - text_.size()) {
            overflowed_ = true;
            return;
        }
        text_.insert(position, part);
    }

    void truncate(std::size_t size) { text_.resize(size); }

    std::size_t size() const { return text_.size(); }
    bool empty() const { return text_.empty(); }
    char back() const { return text_.back(); }
    char operator[](std::size_t i) const { return text_[i]; }
    std::string_view view() const { return text_; }
    bool overflowed() const { return overflowed_; }

  private:
    std::string& text_;
    std::size_t limit_;
    bool overflowed_ = false;
};

}  // namespace url
