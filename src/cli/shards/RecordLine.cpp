/*
 * Reads one jsonl line as an address record without building a JSON tree. Reader walks the bytes
 * and checks JSON syntax as it goes, and readRecordLine keeps the eight known fields as views into
 * the line, passing over every other key, before it checks their kinds and ranges. JsonText values
 * stay raw views until decode or addressKey needs them, so a RecordLine is only good while the
 * line's bytes live. decode relies on Reader::string having already checked each escape.
 */
#include "cli/shards/RecordLine.h"

#include "extraction/ExtractEmails.h"
#include "extraction/PlaceName.h"

#include <QLatin1StringView>

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace tsl::cli {

namespace {

// As deep as Qt's own JSON reader goes.
constexpr int kMaxDepth = 1024;

// A forward-only cursor over a view it does not own. Each method returns false at the first byte
// that breaks JSON and leaves p_ wherever it stopped; p_ never passes end_.
class Reader {
public:
    explicit Reader(QByteArrayView text) : p_(text.data()), end_(text.data() + text.size()) {}

    void blanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) {
            ++p_;
        }
    }
    bool atEnd() const { return p_ == end_; }
    bool take(char c) {
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    char peek() const { return p_ < end_ ? *p_ : '\0'; }

    // After the opening quote: up to and past the closing one.
    bool string(JsonText& out) {
        const char* start = p_;
        bool escaped = false;
        while (p_ < end_) {
            // Read as unsigned so that bytes of 0x80 and up (multibyte UTF-8) pass as ordinary
            // string bytes; readRecordLine checks the whole line's UTF-8 afterwards.
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                out.raw = QByteArrayView(start, p_ - start);
                out.escaped = escaped;
                ++p_;
                return true;
            }
            // Raw control characters below 0x20 are not allowed inside a JSON string and must come
            // as escapes.
            if (c < 0x20) {
                return false;
            }
            // Only the escape's form is checked and escaped is set; the bytes stay raw, so decode
            // must undo them later.
            if (c == '\\') {
                escaped = true;
                if (++p_ == end_) {
                    return false;
                }
                switch (*p_) {
                    case '"':
                    case '\\':
                    case '/':
                    case 'b':
                    case 'f':
                    case 'n':
                    case 'r':
                    case 't':
                        break;
                    case 'u':
                        for (int i = 0; i < 4; ++i) {
                            if (++p_ == end_ || !std::isxdigit(static_cast<unsigned char>(*p_))) {
                                return false;
                            }
                        }
                        break;
                    default:
                        return false;
                }
            }
            ++p_;
        }
        // The line ended without a closing quote.
        return false;
    }

    // A JSON number; number is its value as a double.
    bool number(double& value) {
        const char* start = p_;
        take('-');
        // A leading zero stands alone. In "012" only "0" is read here, and the "12" left over
        // fails the caller's next check.
        if (take('0')) {
        } else if (digit()) {
            while (digit()) {
            }
        } else {
            return false;
        }
        bool plain = true;
        if (take('.')) {
            plain = false;
            if (!digit()) {
                return false;
            }
            while (digit()) {
            }
        }
        if (take('e') || take('E')) {
            plain = false;
            if (!take('+')) {
                take('-');
            }
            if (!digit()) {
                return false;
            }
            while (digit()) {
            }
        }
        // Fast path for plain non-negative digits of at most 15 bytes: they fit an int64_t and are
        // exact in a double (below 2^53), so "42" gives 42 without from_chars.
        if (plain && p_ - start <= 15 && *start != '-') {
            int64_t n = 0;
            for (const char* q = start; q < p_; ++q) {
                n = n * 10 + (*q - '0');
            }
            value = static_cast<double>(n);
            return true;
        }
        // from_chars reads the same span the checks above accepted, and r.ptr == p_ confirms that
        // it took all of it.
        const auto r = std::from_chars(start, p_, value);
        // Out of range: a magnitude no count has.
        if (r.ec == std::errc::result_out_of_range) {
            // Infinity is above the 32-bit limit, so wholeNumber refuses it for any count field.
            value = std::numeric_limits<double>::infinity();
            return true;
        }
        return r.ec == std::errc() && r.ptr == p_;
    }

    // Matches the literal exactly and moves p_ only on a full match. It does not look at what
    // follows, so in "nullx" the "x" is left for the caller's next check to refuse.
    bool word(const char* w) {
        const char* q = p_;
        for (; *w != '\0'; ++w, ++q) {
            if (q == end_ || *q != *w) {
                return false;
            }
        }
        p_ = q;
        return true;
    }

    // Any value, checked and passed over.
    bool skipValue(int depth) {
        // Refuses nesting deeper than kMaxDepth so that recursion stays bounded; readRecordLine
        // starts the count at 1 for a field's value.
        if (depth > kMaxDepth) {
            return false;
        }
        blanks();
        if (take('"')) {
            JsonText ignored;
            return string(ignored);
        }
        if (take('{')) {
            blanks();
            if (take('}')) {
                return true;
            }
            do {
                blanks();
                JsonText key;
                if (!take('"') || !string(key)) {
                    return false;
                }
                blanks();
                if (!take(':') || !skipValue(depth + 1)) {
                    return false;
                }
                blanks();
            } while (take(','));
            return take('}');
        }
        if (take('[')) {
            blanks();
            if (take(']')) {
                return true;
            }
            do {
                if (!skipValue(depth + 1)) {
                    return false;
                }
                blanks();
            } while (take(','));
            return take(']');
        }
        if (word("null") || word("true") || word("false")) {
            return true;
        }
        double ignored = 0;
        // Anything else must be a number; number fails on a byte that cannot start one.
        return number(ignored);
    }

private:
    bool digit() {
        if (p_ < end_ && *p_ >= '0' && *p_ <= '9') {
            ++p_;
            return true;
        }
        return false;
    }

    const char* p_;
    const char* end_;
};

// A JSON value of one of the record's fields.
struct Value {
    // Missing means the key never came. Other is an object, array, true or false, and every field
    // later refuses it.
    enum Kind { Missing, String, Number, Null, Other } kind = Missing;
    JsonText text;
    double number = 0;
};

// Indices into readRecordLine's values array; kFieldCount is its size.
enum Field { kAddress, kFile, kPath, kSheet, kSheetName, kRow, kColumn, kWhere, kFieldCount };

int fieldOf(QByteArrayView name) {
    // By length first: every line holds every key.
    const auto is = [&](const char* key, int field) { return name == key ? field : -1; };
    // Each length has at most two keys, told apart by the first byte, so one full compare decides.
    // "sheet" and "where" both have 5 bytes, and 's' picks "sheet". Any other key, such as one of
    // a shard record, gives -1.
    switch (name.size()) {
        case 3:
            return is("row", kRow);
        case 4:
            return name[0] == 'f' ? is("file", kFile) : is("path", kPath);
        case 5:
            return name[0] == 's' ? is("sheet", kSheet) : is("where", kWhere);
        case 6:
            return is("column", kColumn);
        case 7:
            return is("address", kAddress);
        case 10:
            return is("sheet_name", kSheetName);
        default:
            return -1;
    }
}

// A whole number from first up to the limit of a 32-bit count.
bool wholeNumber(const Value& v, int32_t first, int32_t& out) {
    // For example, 7.0 gives 7, while 2.5, 0 (with first 1) and infinity are refused and leave out
    // unchanged.
    if (v.kind != Value::Number) {
        return false;
    }
    const double d = v.number;
    if (d != std::floor(d) || d < static_cast<double>(first) ||
        d > std::numeric_limits<int32_t>::max()) {
        return false;
    }
    out = static_cast<int32_t>(d);
    return true;
}

bool placeOf(const JsonText& name, Place& place) {
    // An escaped name is decoded and left to placeFromName. A raw one is compared against the name
    // of each of the six places in turn.
    if (name.escaped) {
        return placeFromName(name.decode(), place);
    }
    for (const Place p :
         {Place::Cell, Place::Link, Place::Note, Place::Shape, Place::Header, Place::Footer}) {
        if (QLatin1StringView(name.raw.data(), name.raw.size()) == placeName(p)) {
            place = p;
            return true;
        }
    }
    return false;
}

// Expects a hex digit, as Reader::string checked. OR-ing 0x20 lowers 'A' to 'F', so 'C' and 'c'
// both give 12.
int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

// Bytes of 0x80 and up begin or continue a multibyte UTF-8 sequence.
bool plainAscii(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString JsonText::decode() const {
    // Without escapes the raw bytes are the text itself.
    if (!escaped) {
        return QString::fromUtf8(raw);
    }
    QString out;
    out.reserve(raw.size());
    qsizetype i = 0;
    while (i < raw.size()) {
        // The run up to the next escape, as UTF-8.
        qsizetype j = i;
        while (j < raw.size() && raw[j] != '\\') {
            ++j;
        }
        out += QString::fromUtf8(raw.sliced(i, j - i));
        if (j == raw.size()) {
            break;
        }
        const char e = raw[j + 1];
        i = j + 2;
        switch (e) {
            case 'b':
                out += QChar(u'\b');
                break;
            case 'f':
                out += QChar(u'\f');
                break;
            case 'n':
                out += QChar(u'\n');
                break;
            case 'r':
                out += QChar(u'\r');
                break;
            case 't':
                out += QChar(u'\t');
                break;
            case 'u': {
                char16_t unit = 0;
                for (int k = 0; k < 4; ++k) {
                    unit = static_cast<char16_t>(unit * 16 + hexValue(raw[i + k]));
                }
                // Lone surrogates stay what they are: they stand for the bytes of a name.
                out += QChar(unit);
                i += 4;
                break;
            }
            default:
                out += QLatin1Char(e);
                break;
        }
    }
    return out;
}

// Each field counted from 1 becomes 0-based, so a row and column of 0 (no cell) become -1.
FoundAt RecordLine::where() const {
    FoundAt w;
    w.file = file;
    w.path = path.decode();
    w.sheet = sheet - 1;
    w.sheetName = sheetName.decode();
    w.row = row - 1;
    w.column = column - 1;
    w.place = place;
    return w;
}

// Reads the object key by key into values, and a key given twice keeps its last value. Kinds and
// ranges are checked only after the closing brace and the UTF-8 check. record may be partly
// written when false is returned.
bool readRecordLine(QByteArrayView line, RecordLine& record) {
    Reader r(line);
    r.blanks();
    if (!r.take('{')) {
        return false;
    }
    std::array<Value, kFieldCount> values;
    r.blanks();
    if (!r.take('}')) {
        do {
            r.blanks();
            JsonText key;
            if (!r.take('"') || !r.string(key)) {
                return false;
            }
            r.blanks();
            if (!r.take(':')) {
                return false;
            }
            r.blanks();
            const int field = key.escaped ? fieldOf(key.decode().toUtf8()) : fieldOf(key.raw);
            if (field < 0) {
                // Unknown keys are checked and passed over.
                if (!r.skipValue(1)) {
                    return false;
                }
            } else {
                Value& v = values[static_cast<size_t>(field)];
                // c is the value's first byte, taken before anything is consumed, so it can tell a
                // number from a word.
                const char c = r.peek();
                if (r.take('"')) {
                    v.kind = Value::String;
                    if (!r.string(v.text)) {
                        return false;
                    }
                } else if (c == '-' || (c >= '0' && c <= '9')) {
                    v.kind = Value::Number;
                    if (!r.number(v.number)) {
                        return false;
                    }
                } else if (r.word("null")) {
                    v.kind = Value::Null;
                } else {
                    v.kind = Value::Other;
                    if (!r.skipValue(1)) {
                        return false;
                    }
                }
            }
            r.blanks();
        } while (r.take(','));
        if (!r.take('}')) {
            return false;
        }
    }
    r.blanks();
    // Only whitespace may follow the object. The whole line must be valid UTF-8, since string lets
    // bytes of 0x80 and up through unchecked.
    if (!r.atEnd() || !line.isValidUtf8()) {
        return false;
    }
    const Value& address = values[kAddress];
    const Value& path = values[kPath];
    const Value& sheetName = values[kSheetName];
    // An empty address is refused, while path and sheet_name may be empty strings.
    if (address.kind != Value::String || address.text.raw.isEmpty() || path.kind != Value::String ||
        sheetName.kind != Value::String) {
        return false;
    }
    if (!wholeNumber(values[kFile], 1, record.file) ||
        !wholeNumber(values[kSheet], 1, record.sheet)) {
        return false;
    }
    // Outputs made before "where" existed hold cell texts only.
    record.place = Place::Cell;
    const Value& where = values[kWhere];
    if (where.kind != Value::Missing &&
        !(where.kind == Value::String && placeOf(where.text, record.place))) {
        return false;
    }
    // Only a place other than a cell may lack a cell, and then both row and column must be null. A
    // header with null row and column gives 0 and 0; a cell with a null row is refused.
    if (record.place != Place::Cell && values[kRow].kind == Value::Null &&
        values[kColumn].kind == Value::Null) {
        record.row = record.column = 0;  // in no cell: a header, a footer, a shape on the page
    } else if (!wholeNumber(values[kRow], 1, record.row) ||
               !wholeNumber(values[kColumn], 1, record.column)) {
        return false;
    }
    // These views point into line.
    record.address = address.text;
    record.path = path.text;
    record.sheetName = sheetName.text;
    return true;
}

void addressKey(const JsonText& address, QByteArray& out) {
    // Fast path for unescaped plain ASCII: A to Z are lowered byte by byte, so "AbC" becomes
    // "abc".
    if (!address.escaped && plainAscii(address.raw)) {
        out.resize(address.raw.size());
        char* o = out.data();
        for (const char c : address.raw) {
            *o++ = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
        }
        return;
    }
    // Anything else goes through SeenKey on the decoded text.
    const QString key = SeenKey(address.decode());
    if (key.isValidUtf16()) {
        out = key.toUtf8();
        return;
    }
    // Lone surrogates have no UTF-8: their units, after a byte UTF-8 never holds.
    out = QByteArray(1, '\xff') +
          QByteArray(reinterpret_cast<const char*>(key.utf16()), key.size() * 2);
}

}  // namespace tsl::cli
