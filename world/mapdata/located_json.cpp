/*
 * Builds a flat tree of JSON values, each with its byte offset in the source text. The parser's
 * events carry no offsets for values, so the input iterator counts the characters pulled and the
 * builder works back from that count to where the value began. Parse owns the counter, and the
 * iterator and the builder share it during one run. Each event appends a node and links it to the
 * container on top of the stack, which also supplies the member path for errors.
 */
#include "world/mapdata/located_json.h"

#include <iterator>
#include <unordered_map>

#include "platform/base/json.h"

namespace Mewlark {

namespace {

// Character iterator that tells how many characters the parser has taken:
// nlohmann's lexer pulls one character at a time and reads at most one past a
// number, so at each SAX event the count marks the end of the value just read.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator() = default;
    // The count lives outside the iterator because the parser works on copies; through the pointer
    // they all advance the same counter.
    CountingIterator(const char* p, std::size_t* taken) : p_(p), taken_(taken) {}
    reference operator*() const { return *p_; }
    CountingIterator& operator++() {
        ++p_;
        if (taken_) ++*taken_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator old = *this;
        ++*this;
        return old;
    }
    bool operator==(const CountingIterator& o) const { return p_ == o.p_; }
    bool operator!=(const CountingIterator& o) const { return p_ != o.p_; }

private:
    const char* p_ = nullptr;
    std::size_t* taken_ = nullptr;
};

// Tells which characters may belong to a JSON number. NumberStart uses it to walk back, so it need
// not check that they form a valid one.
bool IsNumberChar(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

class LocatedJsonBuilder : public nlohmann::json_sax<nlohmann::json> {
public:
    LocatedJsonBuilder(LocatedJson& out, std::string_view text, const std::size_t& taken, int maxDepth)
        : out_(out), text_(text), taken_(taken), maxDepth_(maxDepth) {}

    bool null() override {
        Scalar(LocatedJson::Kind::Null, LiteralStart(4));
        return true;
    }
    bool boolean(bool val) override {
        // The literal has just been read in full, so its length, 4 for true and 5 for false, leads
        // back to its first letter.
        std::uint32_t n = Scalar(LocatedJson::Kind::Bool, LiteralStart(val ? 4 : 5));
        out_.nodes_[n].boolean = val;
        return true;
    }
    bool number_integer(number_integer_t val) override {
        std::uint32_t n = Scalar(LocatedJson::Kind::Integer, NumberStart());
        out_.nodes_[n].integer = val;
        return true;
    }
    bool number_unsigned(number_unsigned_t val) override {
        std::uint32_t n = Scalar(LocatedJson::Kind::Unsigned, NumberStart());
        out_.nodes_[n].unsignedInteger = val;
        return true;
    }
    // Integers too large for 64 bits also arrive here, so they are stored as Float.
    bool number_float(number_float_t val, const string_t&) override {
        std::uint32_t n = Scalar(LocatedJson::Kind::Float, NumberStart());
        out_.nodes_[n].number = val;
        return true;
    }
    bool string(string_t& val) override {
        std::uint32_t n = Scalar(LocatedJson::Kind::String, StringStart());
        out_.nodes_[n].text = static_cast<std::uint32_t>(out_.strings_.size());
        // The parser allows its string to be moved from. The node's index was taken from the size
        // before this push, so the order matters.
        out_.strings_.push_back(std::move(val));
        return true;
    }
    // JSON text has no binary values; the interface just requires the method.
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return Open(LocatedJson::Kind::Object); }
    bool start_array(std::size_t) override { return Open(LocatedJson::Kind::Array); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }

    // Stores each distinct name once, so many objects with the same members share one entry in
    // keys_. The name waits in the frame until the value's event arrives and NewNode copies its
    // index. A name repeated within one object is not merged: both values stay as children.
    bool key(string_t& val) override {
        Frame& f = stack_.back();
        auto it = keyIndex_.find(val);
        if (it == keyIndex_.end()) {
            it = keyIndex_.emplace(val, static_cast<std::uint32_t>(out_.keys_.size())).first;
            out_.keys_.push_back(val);
        }
        f.lastKey = it->second;
        f.hasKey = true;
        return true;
    }

    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception& ex) override {
        // The lexer's count includes the character it failed on (or the end
        // of the text): point at that character, as its own message does.
        error_.offset = position > 0 ? position - 1 : 0;
        // The path is taken from the frames still open at the failure; after the root value has
        // closed there are none, and member stays empty.
        error_.message = ReaderMessage(ex.what());
        error_.member = Path();
        return false;
    }

    const LocatedJson::ParseError& Error() const { return error_; }

private:
    struct Frame {
        std::uint32_t node;
        std::uint32_t lastChild = LocatedJson::kNone;
        std::uint32_t lastKey = 0;  // name of the member being read (objects)
        bool hasKey = false;
    };

    // nlohmann's message reads "[json.exception.parse_error.101] parse error at
    // line 1, column 5: syntax error ..."; the position is given separately.
    static std::string ReaderMessage(const std::string& what) {
        std::string m = what;
        if (m.rfind("[json.exception.", 0) == 0) {
            size_t close = m.find("] ");
            if (close != std::string::npos) m = m.substr(close + 2);
        }
        size_t col = m.find(", column ");
        if (m.rfind("parse error at line ", 0) == 0 && col != std::string::npos) {
            size_t colon = m.find(": ", col);
            if (colon != std::string::npos) m = "parse error: " + m.substr(colon + 2);
        }
        return m;
    }

    // Appends a node and hooks it to the innermost open container. For [1,2] the array is node 0
    // with firstChild 1 and childCount 2, and node 1 has nextSibling 2. Links are indices because
    // the vector may move its nodes as it grows; the reference to the parent is taken after the
    // push for the same reason.
    std::uint32_t NewNode(LocatedJson::Kind kind, std::size_t start) {
        std::uint32_t index = static_cast<std::uint32_t>(out_.nodes_.size());
        LocatedJson::Node node;
        node.kind = kind;
        node.offset = static_cast<std::uint32_t>(start);
        out_.nodes_.push_back(node);
        if (!stack_.empty()) {
            Frame& f = stack_.back();
            LocatedJson::Node& parent = out_.nodes_[f.node];
            if (parent.kind == LocatedJson::Kind::Object) out_.nodes_[index].key = f.lastKey;
            if (f.lastChild == LocatedJson::kNone) {
                out_.nodes_[f.node].firstChild = index;
            } else {
                out_.nodes_[f.lastChild].nextSibling = index;
            }
            f.lastChild = index;
            ++out_.nodes_[f.node].childCount;
        }
        return index;
    }

    std::uint32_t Scalar(LocatedJson::Kind kind, std::size_t start) { return NewNode(kind, start); }

    bool Open(LocatedJson::Kind kind) {
        // Tested before the node is added: with a limit of 256, the 257th nested container is
        // refused. Returning false stops the parser without a call to parse_error, so the error is
        // filled in here.
        if (static_cast<int>(stack_.size()) >= maxDepth_) {
            error_.offset = taken_ ? taken_ - 1 : 0;
            error_.message = "values nest deeper than " + std::to_string(maxDepth_) + " levels";
            error_.member = Path();
            return false;
        }
        // The opening bracket is the last character taken, so it stands at taken_ - 1.
        std::uint32_t n = NewNode(kind, taken_ ? taken_ - 1 : 0);
        stack_.push_back(Frame{n});
        return true;
    }

    bool Close() {
        // Just the frame goes; the container's node was linked to its parent when it opened.
        stack_.pop_back();
        return true;
    }

    std::size_t LiteralStart(std::size_t length) const { return taken_ >= length ? taken_ - length : 0; }

    // The lexer has read one character past the number, unless the text ended there. In [12,3] the
    // first number is reported with 4 characters taken: the comma is dropped, end is 3, and the
    // walk back stops at offset 1.
    std::size_t NumberStart() const {
        std::size_t end = std::min(taken_, text_.size());
        if (end > 0 && !IsNumberChar(text_[end - 1])) --end;
        std::size_t start = end;
        while (start > 0 && IsNumberChar(text_[start - 1])) --start;
        return start;
    }

    std::size_t StringStart() const {
        if (taken_ == 0 || taken_ > text_.size()) return 0;
        std::size_t q = taken_ - 1;  // closing quote
        while (q > 0) {
            --q;
            if (text_[q] != '"') continue;
            // A quote after an odd number of backslashes is escaped and belongs to the string; an
            // even number leaves it as the opening quote. The bound in the loop keeps the index
            // from going below 0.
            std::size_t slashes = 0;
            while (q >= slashes + 1 && text_[q - slashes - 1] == '\\') ++slashes;
            if (slashes % 2 == 0) return q;
        }
        return 0;
    }

    // Path of the member being read: for each open object its last member
    // name, for each open array the index of the element being read.
    std::string Path() const {
        std::string path;
        for (std::size_t i = 0; i < stack_.size(); ++i) {
            const Frame& f = stack_[i];
            const LocatedJson::Node& node = out_.nodes_[f.node];
            if (node.kind == LocatedJson::Kind::Object) {
                if (!f.hasKey) break;
                if (!path.empty()) path += '.';
                path += out_.keys_[f.lastKey];
            } else {
                bool inner = i + 1 == stack_.size();
                // An outer array has already counted the container open inside it, so that element
                // is childCount - 1. The innermost array has not yet counted the value being read:
                // after two finished elements the index is 2.
                std::uint32_t index = inner ? node.childCount : node.childCount - 1;
                path += '[' + std::to_string(index) + ']';
            }
        }
        return path;
    }

    LocatedJson& out_;
    std::string_view text_;
    const std::size_t& taken_;
    int maxDepth_;
    std::vector<Frame> stack_;
    std::unordered_map<std::string, std::uint32_t> keyIndex_;
    LocatedJson::ParseError error_;
};

bool LocatedJson::Parse(std::string_view text, ParseError* error, int maxDepth) {
    text_ = text;
    nodes_.clear();
    keys_.clear();
    strings_.clear();
    std::size_t taken = 0;
    LocatedJsonBuilder builder(*this, text, taken, maxDepth);
    CountingIterator first(text.data(), &taken);
    // The end is just compared against and not advanced, so it needs no counter.
    CountingIterator last(text.data() + text.size(), nullptr);
    bool ok = nlohmann::json::sax_parse(first, last, &builder);
    if (!ok) {
        if (error) *error = builder.Error();
        // Drops the half-built tree, so Root() gives kNone after a failure. text_ stays set, so
        // LineColumn can still turn the error's offset into a line and column.
        nodes_.clear();
        keys_.clear();
        strings_.clear();
    }
    return ok;
}

void LocatedJson::LineColumn(std::size_t offset, int* line, int* column) const {
    int l = 1, c = 1;
    std::size_t end = std::min(offset, text_.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text_[i] == '\n') {
            ++l;
            c = 1;
        } else {
            ++c;
        }
    }
    if (line) *line = l;
    if (column) *column = c;
}

const char* LocatedJson::KindName(Kind kind) {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return "true/false";
        // Both integer kinds share one name, since the sign makes no difference to someone reading
        // the message.
        case Kind::Integer:
        case Kind::Unsigned: return "an integer";
        case Kind::Float: return "a number";
        case Kind::String: return "a string";
        case Kind::Array: return "an array";
        case Kind::Object: return "an object";
    }
    return "a value";
}

}  // namespace Mewlark
