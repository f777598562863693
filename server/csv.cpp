/*
 * Splits CSV text into records in one pass over its bytes, with one flag telling whether the scan
 * is inside a quoted field. Characters gather in the current field, a comma moves the field into
 * the record, and a line break moves the record into the result. A quoting mistake ends the scan
 * at once with ok still false and the records finished so far left in the result.
 */
#include "server/csv.h"

namespace server {

CsvResult ParseCsv(std::string_view text) {
    CsvResult out;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::string> record;
    std::string field;
    bool quoted = false;       // inside a quoted field
    // Kept apart from the field's text so that a lone "" still counts as content, and so that only
    // a separator or the end may follow a closing quote.
    bool wasQuoted = false;    // the current field was quoted (closing quote seen)
    bool any = false;          // the current record has content
    int line = 1;
    auto endField = [&] {
        record.push_back(std::move(field));
        field.clear();
        wasQuoted = false;
    };
    auto endRecord = [&] {
        endField();
        out.records.push_back(std::move(record));
        record.clear();
        any = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one: "a""b" gives a"b. The extra step skips the
                // second quote.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                if (c == '\n') ++line;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            endField();
            any = true;
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            // Blank lines give no record, while "a," gives two fields, the second one empty.
            if (any || !field.empty() || !record.empty() || wasQuoted) endRecord();
            ++line;
        } else if (c == '"') {
            if (!field.empty() || wasQuoted) {
                out.error = "line " + std::to_string(line) + ": quote inside an unquoted field";
                return out;
            }
            quoted = true;
            any = true;
        } else {
            if (wasQuoted) {
                out.error = "line " + std::to_string(line) + ": text after a closing quote";
                return out;
            }
            field += c;
            any = true;
        }
    }
    if (quoted) {
        out.error = "line " + std::to_string(line) + ": quoted field is not closed";
        return out;
    }
    // The last record may lack a line break.
    if (any || !field.empty() || !record.empty() || wasQuoted) endRecord();
    out.ok = true;
    return out;
}

}  // namespace server
