/*
 * Converts text between UTF-8 and UTF-16 and formats UTF-16 text into a fixed buffer. MStrFormat
 * walks the format one directive at a time, lets snprintf render numbers as narrow text and widens
 * the result through MStrFromUtf8. It collects the whole text first and cuts it to the caller's
 * capacity only at the end.
 */
#include "MString.h"

#include <cstdarg>
#include <cstdio>
#include <string>

size_t MStrLen(const MCHAR* s) {
    if (!s) return 0;
    size_t n = 0;
    while (s[n]) ++n;
    return n;
}

MSTR MStrFromUtf8(std::string_view in) {
    MSTR out;
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        // These defaults stand when no lead pattern matches or the input ends inside a sequence:
        // one U+FFFD is emitted and decoding resumes at the next byte. The truncated pair E2 82
        // therefore gives two U+FFFD.
        char32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if ((c >> 5) == 0x6 && i + 1 < in.size()) {
            // Five bits come from the lead byte and six from the next: C3 A9 gives (3 << 6) | 0x29
            // = U+00E9.
            cp = ((c & 0x1F) << 6) | (in[i + 1] & 0x3F);
            len = 2;
        } else if ((c >> 4) == 0xE && i + 2 < in.size()) {
            cp = ((c & 0x0F) << 12) | ((in[i + 1] & 0x3F) << 6) | (in[i + 2] & 0x3F);
            len = 3;
        } else if ((c >> 3) == 0x1E && i + 3 < in.size()) {
            cp = ((c & 0x07) << 18) | ((in[i + 1] & 0x3F) << 12) | ((in[i + 2] & 0x3F) << 6) |
                 (in[i + 3] & 0x3F);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            // Code points from 0x10000 need two units of ten bits each: U+1F600 becomes 0xF600
            // here, then D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string MStrToUtf8(const MCHAR* s) {
    std::string out;
    if (!s) return out;
    for (size_t i = 0; s[i]; ++i) {
        char32_t cp = s[i];
        // s[i] is not the terminator, so s[i + 1] is at worst the terminator, which fails the
        // low-half test.
        if (cp >= 0xD800 && cp < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // U+20AC takes this branch and becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string MStrToUtf8(const MSTR& s) { return MStrToUtf8(s.c_str()); }

int MStrFormat(MCHAR* buffer, size_t capacity, const MCHAR* format, ...) {
    if (!buffer || capacity == 0) return 0;
    // Build the text in UTF-16, one directive at a time, then cut to fit.
    MSTR out;
    va_list ap;
    va_start(ap, format);
    for (const MCHAR* f = format; f && *f; ++f) {
        if (*f != u'%') {
            out.push_back(*f);
            continue;
        }
        // Collect the directive: flags, width, precision, length, conversion.
        std::string directive = "%";
        ++f;
        // An asterisk is not in this set, so width and precision must be written as digits in the
        // format itself.
        while (*f && std::string_view("-+ #0123456789.lhz").find(static_cast<char>(*f)) !=
                         std::string_view::npos) {
            directive.push_back(static_cast<char>(*f));
            ++f;
        }
        // A format that ends inside a directive drops the unfinished part: "abc%5" yields "abc".
        if (!*f) break;
        char conv = static_cast<char>(*f);
        char tmp[512];
        switch (conv) {
        case '%': out.push_back(u'%'); break;
        case 's': {
            const MCHAR* s = va_arg(ap, const MCHAR*);
            // The string is appended directly in UTF-16, without applying the collected width or
            // precision.
            out += s ? s : u"(null)";
            break;
        }
        case 'd': case 'i': case 'u': case 'x': case 'X': case 'c': {
            directive.push_back(conv);
            // The type given to va_arg must match what snprintf expects: an l selects long, while
            // char and short arguments arrive promoted to int.
            bool isLong = directive.find('l') != std::string::npos;
            if (isLong) std::snprintf(tmp, sizeof tmp, directive.c_str(), va_arg(ap, long));
            else std::snprintf(tmp, sizeof tmp, directive.c_str(), va_arg(ap, int));
            out += MStrFromUtf8(tmp);
            break;
        }
        case 'f': case 'g': case 'e': case 'G': case 'E': {
            directive.push_back(conv);
            // A float argument arrives as double. snprintf bounds the text to 511 characters plus
            // the terminator.
            std::snprintf(tmp, sizeof tmp, directive.c_str(), va_arg(ap, double));
            out += MStrFromUtf8(tmp);
            break;
        }
        // An unknown conversion consumes no argument and loses its collected flags: "%5q" prints
        // "%q".
        default: out.push_back(u'%'); out.push_back(*f); break;
        }
    }
    va_end(ap);
    // One unit is kept for the terminator; the early return for capacity 0 keeps this subtraction
    // from wrapping. With capacity 4, two letters plus a surrogate pair give n = 3, which the next
    // check lowers to 2.
    size_t n = out.size() < capacity - 1 ? out.size() : capacity - 1;
    // Never leave half a surrogate pair at the cut.
    if (n > 0 && n < out.size() && out[n - 1] >= 0xD800 && out[n - 1] < 0xDC00) --n;
    for (size_t i = 0; i < n; ++i) buffer[i] = out[i];
    buffer[n] = 0;
    return static_cast<int>(n);
}
