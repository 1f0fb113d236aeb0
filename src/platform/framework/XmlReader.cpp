#include "platform/framework/XmlReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "platform/framework/XmlDocument.h"

// The reader follows the rules of the parser under XmlDocument (pugixml, with its
// default options) step by step, so that both accept, refuse and decode every text
// alike, down to the error and its offset: the fuzz target fuzz_playlist compares
// them on every input. Like that parser it puts a zero byte in place of the text's
// last byte and remembers that byte (`mLast`): where a tag could end exactly at the
// end of the text, the check "c == e, or c ends the text and the last byte was e"
// stands in for "c == e".
//
// A file is read a window at a time (ReadFile): a window that does not reach the end
// of the file ends with a zero byte of its own and `mLast` zero, so that running into
// its end stops whatever was being read with a fault or ends the document there, and
// no piece of text is ever taken as read that touched it. The piece of text being read
// then (`mToken`) is read again, whole, at the start of the next window, from the file:
// reading decodes in place. A piece as long as the window makes the window larger, up
// to the rest of the file or the bounds' piece, so that each piece is read over a text
// where it stands complete, which gives what reading the whole text does. A zero byte
// inside a window ends the text there for every scan, as in the whole text, whose last
// byte (`mLast`) is then read on its own.

namespace fw {

namespace {

// Byte classes (the table's other bits are classes this reader does not need).
enum : unsigned char {
  kValueSpace = 4,   // \0 & \r ' " \n \t
  kSpace = 8,        // \r \n \t space
  kNameChar = 64,    // a-z A-Z 0-9 _ : - . and every byte above 127
  kNameStart = 128,  // a-z A-Z _ : and every byte above 127
};

// clang-format off
constexpr unsigned char kClass[256] = {
    55,  0,   0,   0,   0,   0,   0,   0,   0,   12,  12,  0,   0,   63,  0,   0,    // 0-15
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 16-31
    8,   0,   6,   0,   0,   0,   7,   6,   0,   0,   0,   0,   0,   96,  64,  0,    // 32-47
    64,  64,  64,  64,  64,  64,  64,  64,  64,  64,  192, 0,   1,   0,   48,  0,    // 48-63
    0,   192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,  // 64-79
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 0,   0,   16,  0,   192,  // 80-95
    0,   192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,  // 96-111
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 0,   0,   0,   0,   0,    // 112-127
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,  // 128+
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,
    192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192, 192,
};
// clang-format on

inline bool is(char c, unsigned char type) {
  return (kClass[static_cast<unsigned char>(c)] & type) != 0;
}

// The first byte from s that is (in = false: is not) of class `type`, four bytes a
// step. A byte is looked at only once the one before it did not stop the scan, and
// every scan stops at the zero byte that ends the text.
template <unsigned char type, bool in>
inline char* skip(char* s) {
  for (;;) {
    if (is(s[0], type) != in) return s;
    if (is(s[1], type) != in) return s + 1;
    if (is(s[2], type) != in) return s + 2;
    if (is(s[3], type) != in) return s + 3;
    s += 4;
  }
}

enum class Fault {
  None,
  UnrecognizedTag,
  BadInstruction,
  BadComment,
  BadCdata,
  BadDoctype,
  BadStartTag,
  BadAttribute,
  BadEndTag,
  TagMismatch,
  NoRoot,
};

// The wording of the parser under XmlDocument, so that both report a fault alike.
const char* describe(Fault f) {
  switch (f) {
    case Fault::UnrecognizedTag:
      return "Could not determine tag type";
    case Fault::BadInstruction:
      return "Error parsing document declaration/processing instruction";
    case Fault::BadComment:
      return "Error parsing comment";
    case Fault::BadCdata:
      return "Error parsing CDATA section";
    case Fault::BadDoctype:
      return "Error parsing document type declaration";
    case Fault::BadStartTag:
      return "Error parsing start element tag";
    case Fault::BadAttribute:
      return "Error parsing element attribute";
    case Fault::BadEndTag:
      return "Error parsing end element tag";
    case Fault::TagMismatch:
      return "Start-end tags mismatch";
    case Fault::NoRoot:
      return "No document element found";
    case Fault::None:
      break;
  }
  return "No error";
}

// A value decoded in place shrinks: the bytes dropped so far form one gap, which
// moves along behind the reading position.
struct Gap {
  char* end = nullptr;
  size_t size = 0;
  // Drops count bytes at s and moves s past them.
  void push(char*& s, size_t count) {
    if (end) {
      std::memmove(end - size, end, static_cast<size_t>(s - end));
    }
    s += count;
    end = s;
    size += count;
  }
  // Closes the gap; where the decoded text now ends.
  char* flush(char* s) {
    if (!end) {
      return s;
    }
    std::memmove(end - size, end, static_cast<size_t>(s - end));
    return s - size;
  }
};

// The code point c as UTF-8 at s, 1 to 4 bytes (a value beyond U+10FFFF is written
// as the parser under XmlDocument writes it, byte by byte truncated).
char* writeUtf8(char* s, uint32_t c) {
  auto* out = reinterpret_cast<uint8_t*>(s);
  if (c < 0x80) {
    *out++ = static_cast<uint8_t>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<uint8_t>(0xC0 | (c >> 6));
    *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<uint8_t>(0xE0 | (c >> 12));
    *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<uint8_t>(0xF0 | (c >> 18));
    *out++ = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<uint8_t>(0x80 | (c & 0x3F));
  }
  return reinterpret_cast<char*>(out);
}

// The reference or entity at s ("&…"): replaced in place when it is one of the five
// predefined entities or a character reference, else left as written. Where reading
// goes on.
char* unescape(char* s, Gap& g) {
  char* e = s + 1;
  // A predefined entity ending at e (its ';'): its character written at s, the rest of
  // the entity left as a gap.
  const auto put = [&](char c) {
    *s++ = c;
    ++e;
    g.push(s, static_cast<size_t>(e - s));
    return e;
  };
  switch (*e) {
    case '#': {
      uint32_t c = 0;
      if (e[1] == 'x') {
        e += 2;
        char ch = *e;
        if (ch == ';') {
          return e;
        }
        for (;;) {
          if (static_cast<unsigned>(ch - '0') <= 9) {
            c = 16 * c + static_cast<uint32_t>(ch - '0');
          } else if (static_cast<unsigned>((ch | ' ') - 'a') <= 5) {
            c = 16 * c + static_cast<uint32_t>((ch | ' ') - 'a' + 10);
          } else if (ch == ';') {
            break;
          } else {
            return e;
          }
          ch = *++e;
        }
        ++e;
      } else {
        char ch = *++e;
        if (ch == ';') {
          return e;
        }
        for (;;) {
          if (static_cast<unsigned>(static_cast<unsigned>(ch) - '0') <= 9) {
            c = 10 * c + static_cast<uint32_t>(ch - '0');
          } else if (ch == ';') {
            break;
          } else {
            return e;
          }
          ch = *++e;
        }
        ++e;
      }
      s = writeUtf8(s, c);
      g.push(s, static_cast<size_t>(e - s));
      return e;
    }
    case 'a':
      ++e;
      if (*e == 'm') {
        if (*++e == 'p' && *++e == ';') return put('&');
      } else if (*e == 'p') {
        if (*++e == 'o' && *++e == 's' && *++e == ';') return put('\'');
      }
      break;
    case 'g':
      if (*++e == 't' && *++e == ';') return put('>');
      break;
    case 'l':
      if (*++e == 't' && *++e == ';') return put('<');
      break;
    case 'q':
      if (*++e == 'u' && *++e == 'o' && *++e == 't' && *++e == ';') return put('"');
      break;
    default:
      break;
  }
  return e;
}

// An attribute value from s up to its closing quote, decoded in place and ended with
// a zero byte; where reading goes on, or nullptr when the text ends first. *length:
// the value's, up to its first zero byte.
char* attributeValue(char* s, char quote, size_t* length) {
  char* const value = s;
  bool referred = false;  // a reference may have made a zero byte
  Gap g;
  for (;;) {
    s = skip<kValueSpace, false>(s);
    if (*s == quote) {
      char* const end = g.flush(s);
      *end = 0;
      *length = referred ? std::strlen(value) : static_cast<size_t>(end - value);
      return s + 1;
    }
    if (is(*s, kSpace)) {
      if (*s == '\r') {
        *s++ = ' ';
        if (*s == '\n') {
          g.push(s, 1);
        }
      } else {
        *s++ = ' ';
      }
    } else if (*s == '&') {
      referred = true;
      s = unescape(s, g);
    } else if (*s == 0) {
      return nullptr;
    } else {
      ++s;
    }
  }
}

class Parser {
 public:
  explicit Parser(XmlReader::Handler& handler) : mHandler(handler) {}

  // The text read next: it stands at offset `base` of the document, and `last` is the
  // byte its ending zero byte stands in place of (zero: the text goes on after it).
  void window(char* text, size_t base, char last) {
    mText = text;
    mBase = base;
    mLast = last;
  }
  char* document(char* s);
  // Where the piece of text being read when document() returned began, with the
  // elements open there and no fault: where reading goes on over the next window.
  char* resume() {
    mOpen.resize(mTokenDepth);
    fault = Fault::None;
    return mToken;
  }
  // The handler is told that what it was given is about to be written over.
  void moving();

  Fault fault = Fault::None;
  size_t faultOffset = 0;
  int roots = 0;
  std::exception_ptr handlerError;

 private:
  char* fail(Fault f, char* at) {
    fault = f;
    faultOffset = static_cast<size_t>(at - mText) + mBase;
    return nullptr;
  }
  // c == e, or c is the zero byte in place of the text's last byte and that was e.
  bool endsWith(char c, char e) const { return c == e || (c == 0 && mLast == e); }

  char* doctypePrimitive(char* s);
  char* doctypeIgnore(char* s);
  char* doctypeGroup(char* s);
  char* exclamation(char* s);
  char* question(char* s);
  void started(const char* name, char* tag);

  char* mText = nullptr;
  size_t mBase = 0;
  XmlReader::Handler& mHandler;
  char mLast = 0;
  // The open elements' names, outermost first: kept apart from the text, which a
  // window of a file holds only for a while.
  std::vector<std::string> mOpen;
  std::vector<XmlReader::Attribute> mAttributes;
  bool mMuted = false;
  char* mToken = nullptr;  // where the piece being read began
  size_t mTokenDepth = 0;  // the number of elements open there
};

void Parser::moving() {
  if (mMuted) {
    return;
  }
  try {
    mHandler.moving();
  } catch (...) {
    handlerError = std::current_exception();
    mMuted = true;
  }
}

char* Parser::doctypePrimitive(char* s) {
  if (*s == '"' || *s == '\'') {
    const char quote = *s++;
    while (*s != 0 && *s != quote) {
      ++s;
    }
    if (!*s) {
      return fail(Fault::BadDoctype, s);
    }
    ++s;
  } else if (s[0] == '<' && s[1] == '?') {
    s += 2;
    while (*s != 0 && !(s[0] == '?' && s[1] == '>')) {
      ++s;
    }
    if (!*s) {
      return fail(Fault::BadDoctype, s);
    }
    s += 2;
  } else if (s[0] == '<' && s[1] == '!' && s[2] == '-' && s[3] == '-') {
    s += 4;
    while (*s != 0 && !(s[0] == '-' && s[1] == '-' && s[2] == '>')) {
      ++s;
    }
    if (!*s) {
      return fail(Fault::BadDoctype, s);
    }
    s += 3;
  } else {
    return fail(Fault::BadDoctype, s);
  }
  return s;
}

char* Parser::doctypeIgnore(char* s) {
  size_t depth = 0;
  s += 3;  // "<!["
  while (*s) {
    if (s[0] == '<' && s[1] == '!' && s[2] == '[') {
      s += 3;
      ++depth;
    } else if (s[0] == ']' && s[1] == ']' && s[2] == '>') {
      s += 3;
      if (depth == 0) {
        return s;
      }
      --depth;
    } else {
      ++s;
    }
  }
  return fail(Fault::BadDoctype, s);
}

char* Parser::doctypeGroup(char* s) {
  size_t depth = 0;
  s += 2;  // "<!"
  while (*s) {
    if (s[0] == '<' && s[1] == '!' && s[2] != '-') {
      if (s[2] == '[') {
        s = doctypeIgnore(s);
        if (!s) {
          return s;
        }
      } else {
        s += 2;
        ++depth;
      }
    } else if (s[0] == '<' || s[0] == '"' || s[0] == '\'') {
      s = doctypePrimitive(s);
      if (!s) {
        return s;
      }
    } else if (*s == '>') {
      if (depth == 0) {
        return s;
      }
      --depth;
      ++s;
    } else {
      ++s;
    }
  }
  if (depth != 0 || mLast != '>') {
    return fail(Fault::BadDoctype, s);
  }
  return s;
}

// After "<": a comment, a CDATA section or a document type declaration.
char* Parser::exclamation(char* s) {
  ++s;
  if (*s == '-') {
    ++s;
    if (*s != '-') {
      return fail(Fault::BadComment, s);
    }
    ++s;
    while (*s != 0 && !(s[0] == '-' && s[1] == '-' && endsWith(s[2], '>'))) {
      ++s;
    }
    if (!*s) {
      return fail(Fault::BadComment, s);
    }
    s += s[2] == '>' ? 3 : 2;
  } else if (*s == '[') {
    if (*++s == 'C' && *++s == 'D' && *++s == 'A' && *++s == 'T' && *++s == 'A' && *++s == '[') {
      ++s;
      char* const content = s;
      while (*s != 0 && !(s[0] == ']' && s[1] == ']' && endsWith(s[2], '>'))) {
        ++s;
      }
      if (!*s) {
        return fail(Fault::BadCdata, content);
      }
      s += s[2] == '>' ? 3 : 2;
    } else {
      return fail(Fault::BadCdata, s);
    }
  } else if (s[0] == 'D' && s[1] == 'O' && s[2] == 'C' && s[3] == 'T' && s[4] == 'Y' &&
             s[5] == 'P' && endsWith(s[6], 'E')) {
    s -= 2;
    if (!mOpen.empty()) {
      return fail(Fault::BadDoctype, s);
    }
    s = doctypeGroup(s);
    if (!s) {
      return s;
    }
    if (*s) {
      *s++ = 0;
    }
  } else if (*s == 0 && mLast == '-') {
    return fail(Fault::BadComment, s);
  } else if (*s == 0 && mLast == '[') {
    return fail(Fault::BadCdata, s);
  } else {
    return fail(Fault::UnrecognizedTag, s);
  }
  return s;
}

// After "<": a processing instruction or declaration, read over.
char* Parser::question(char* s) {
  ++s;
  if (!is(*s, kNameStart)) {
    return fail(Fault::BadInstruction, s);
  }
  while (is(*s, kNameChar)) {
    ++s;
  }
  if (!*s) {
    return fail(Fault::BadInstruction, s);
  }
  while (*s != 0 && !(s[0] == '?' && endsWith(s[1], '>'))) {
    ++s;
  }
  if (!*s) {
    return fail(Fault::BadInstruction, s);
  }
  s += s[1] == '>' ? 2 : 1;
  return s;
}

void Parser::started(const char* name, char* tag) {
  const int depth = static_cast<int>(mOpen.size());
  if (depth == 1 && ++roots > 1) {
    mMuted = true;  // the text is refused; nothing more is handed on
  }
  if (mMuted) {
    return;
  }
  const XmlReader::Element e{depth, name, mAttributes.data(), static_cast<int>(mAttributes.size()),
                             static_cast<size_t>(tag - mText) + mBase};
  try {
    mHandler.startElement(e);
  } catch (...) {
    handlerError = std::current_exception();
    mMuted = true;
  }
}

char* Parser::document(char* s) {
  for (;;) {
    mToken = s;
    mTokenDepth = mOpen.size();
    if (*s == 0) {
      break;
    }
    if (*s == '<') {
      ++s;
    tag:
      if (is(*s, kNameStart)) {
        char* const name = s;
        mAttributes.clear();
        s = skip<kNameChar, true>(s);
        mOpen.emplace_back(name, static_cast<size_t>(s - name));
        char ch = *s;
        *s++ = 0;
        bool closed = false;
        if (ch == '>') {
          // the start tag ends
        } else if (is(ch, kSpace)) {
          for (;;) {
            while (is(*s, kSpace)) {
              ++s;
            }
            if (is(*s, kNameStart)) {
              XmlReader::Attribute a{s, nullptr, 0, 0};
              s = skip<kNameChar, true>(s);
              a.nameLength = static_cast<size_t>(s - a.name);
              ch = *s;
              *s++ = 0;
              if (is(ch, kSpace)) {
                while (is(*s, kSpace)) {
                  ++s;
                }
                ch = *s++;
              }
              if (ch != '=') {
                return fail(Fault::BadAttribute, s);
              }
              while (is(*s, kSpace)) {
                ++s;
              }
              if (*s != '"' && *s != '\'') {
                return fail(Fault::BadAttribute, s);
              }
              const char quote = *s++;
              char* const value = s;
              s = attributeValue(s, quote, &a.valueLength);
              if (!s) {
                return fail(Fault::BadAttribute, value);
              }
              if (is(*s, kNameStart)) {
                return fail(Fault::BadAttribute, s);
              }
              a.value = value;
              mAttributes.push_back(a);
            } else if (*s == '/') {
              ++s;
              if (*s == '>') {
                ++s;
              } else if (!(*s == 0 && mLast == '>')) {
                return fail(Fault::BadStartTag, s);
              }
              closed = true;
              break;
            } else if (*s == '>') {
              ++s;
              break;
            } else if (*s == 0 && mLast == '>') {
              break;
            } else {
              return fail(Fault::BadStartTag, s);
            }
          }
        } else if (ch == '/') {
          if (!endsWith(*s, '>')) {
            return fail(Fault::BadStartTag, s);
          }
          closed = true;
          s += *s == '>';
        } else if (ch == 0) {
          --s;  // back on the end of the text
          if (mLast != '>') {
            return fail(Fault::BadStartTag, s);
          }
        } else {
          return fail(Fault::BadStartTag, s);
        }
        started(name, name - 1);
        if (closed) {
          mOpen.pop_back();
        }
      } else if (*s == '/') {
        ++s;
        char* const mark = s;
        if (mOpen.empty()) {
          return fail(Fault::TagMismatch, mark);
        }
        const char* name = mOpen.back().c_str();
        while (is(*s, kNameChar)) {
          if (*s++ != *name++) {
            return fail(Fault::TagMismatch, mark);
          }
        }
        if (*name) {
          if (*s == 0 && name[0] == mLast && name[1] == 0) {
            return fail(Fault::BadEndTag, s);
          }
          return fail(Fault::TagMismatch, mark);
        }
        while (is(*s, kSpace)) {
          ++s;
        }
        if (*s == 0) {
          if (mLast != '>') {
            return fail(Fault::BadEndTag, s);
          }
        } else {
          if (*s != '>') {
            return fail(Fault::BadEndTag, s);
          }
          ++s;
        }
        mOpen.pop_back();
      } else if (*s == '?') {
        s = question(s);
        if (!s) {
          return s;
        }
      } else if (*s == '!') {
        s = exclamation(s);
        if (!s) {
          return s;
        }
      } else if (*s == 0 && mLast == '?') {
        return fail(Fault::BadInstruction, s);
      } else {
        return fail(Fault::UnrecognizedTag, s);
      }
    } else {
      char* const mark = s;
      while (is(*s, kSpace)) {
        ++s;
      }
      if (*s == '<' || !*s) {
        continue;  // white space between tags
      }
      s = mark;
      // Text, read over up to the next tag. Inside an element a tag opening at the
      // very end ends the text as the end of the text does.
      while (*s != 0 && *s != '<') {
        ++s;
      }
      if (!*s) {
        break;
      }
      ++s;
      if (!mOpen.empty() && !*s) {
        break;
      }
      goto tag;
    }
  }
  if (!mOpen.empty()) {
    return fail(Fault::TagMismatch, s);
  }
  return s;
}

}  // namespace

namespace {

// After the last window: raises the text's fault, else the handler's exception, else
// tells the handler the text read whole. size: the whole text's; last: its last byte.
void finish(Parser& p, size_t size, char last, const QString& origin, XmlReader::Handler& handler) {
  Fault fault = p.fault;
  size_t offset = p.faultOffset;
  if (fault != Fault::None) {
    if (offset > 0 && offset == size - 1 && last == 0) {
      --offset;
    }
  } else if (last == '<') {
    fault = Fault::UnrecognizedTag;
    offset = size - 1;
  } else if (p.roots == 0) {
    fault = Fault::NoRoot;
    offset = size - 1;
  } else if (p.roots > 1) {
    throw XmlException(QStringLiteral("%1: not one root element").arg(origin));
  } else if (p.handlerError) {
    std::rethrow_exception(p.handlerError);
  } else {
    handler.end();
  }
  if (fault != Fault::None) {
    throw XmlException(QStringLiteral("%1: %2 at offset %3")
                           .arg(origin, QString::fromUtf8(describe(fault)))
                           .arg(offset));
  }
}

XmlException noRoot(const QString& origin) {
  return XmlException(
      QStringLiteral("%1: %2 at offset 0").arg(origin, QString::fromUtf8(describe(Fault::NoRoot))));
}

// Where the text starts: after a byte order mark at the start of the document.
char* afterMark(char* s, size_t base) {
  return base == 0 && s[0] == '\xef' && s[1] == '\xbb' && s[2] == '\xbf' ? s + 3 : s;
}

// Up to `room` bytes of the file from offset `at` into `to`; fewer only at its end.
size_t readAt(int fd, char* to, size_t room, size_t at, const QString& origin) {
  size_t n = 0;
  while (n < room) {
    const ssize_t got = ::pread(fd, to + n, room - n, static_cast<off_t>(at + n));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      throw XmlException(
          QStringLiteral("%1: %2").arg(origin, QString::fromLocal8Bit(std::strerror(errno))));
    }
    if (got == 0) {
      break;
    }
    n += static_cast<size_t>(got);
  }
  return n;
}

}  // namespace

void XmlReader::Read(char* text, size_t size, const QString& origin, Handler& handler) {
  handler.begin(size);
  if (size == 0) {
    throw noRoot(origin);
  }
  const char last = text[size - 1];
  text[size - 1] = 0;
  Parser p(handler);
  p.window(text, 0, last);
  p.document(afterMark(text, 0));
  finish(p, size, last, origin, handler);
}

void XmlReader::ReadFile(int fd, size_t size, const QString& origin, Handler& handler,
                         size_t window, const Bounds& bounds) {
  const auto larger = [&] {
    return XmlException(
        QStringLiteral("%1: the file is larger than %2 bytes").arg(origin).arg(bounds.document));
  };
  const auto stopped = [&] {
    if (bounds.stop && bounds.stop->load(std::memory_order_relaxed)) {
      throw Stopped();
    }
  };
  if (size > bounds.document) {
    throw larger();
  }
  stopped();
  handler.begin(size);
  Parser p(handler);
  std::vector<char> buffer;
  size_t base = 0;  // the offset in the file of buffer[0]
  size_t room = std::max<size_t>(window, 2);
  for (;;) {
    if (buffer.size() != room) {
      // What the buffer holds is read again from the file: dropped before the larger
      // buffer is had, never copied into it.
      std::vector<char>().swap(buffer);
      buffer.resize(room);
    }
    char* const text = buffer.data();
    const size_t n = readAt(fd, text, room, base, origin);
    if (base + n > bounds.document) {
      throw larger();  // it grew while it was read
    }
    if (n < room) {
      // The rest of the file: read as the whole text is.
      if (base + n == 0) {
        throw noRoot(origin);
      }
      if (n == 0) {
        throw XmlException(QStringLiteral("%1: the file changed while it was read").arg(origin));
      }
      const char last = text[n - 1];
      text[n - 1] = 0;
      p.window(text, base, last);
      p.document(afterMark(text, base));
      finish(p, base + n, last, origin, handler);
      return;
    }
    // The window ends one byte early, so that the file's last byte is only ever read in
    // the last window. A zero byte in it ends the text, as in the whole text: this
    // window is the last one read, beside the file's last byte, which the whole text
    // holds a zero byte in place of.
    if (std::memchr(text, 0, n - 1)) {
      struct stat info = {};
      char last = 0;
      if (::fstat(fd, &info) != 0 || info.st_size <= 0 ||
          readAt(fd, &last, 1, static_cast<size_t>(info.st_size) - 1, origin) != 1) {
        throw XmlException(QStringLiteral("%1: the file changed while it was read").arg(origin));
      }
      text[n - 1] = 0;
      p.window(text, base, last);
      p.document(afterMark(text, base));
      finish(p, static_cast<size_t>(info.st_size), last, origin, handler);
      return;
    }
    text[n - 1] = 0;
    p.window(text, base, 0);
    p.document(afterMark(text, base));
    char* const at = p.resume();
    p.moving();
    if (at == text) {
      // A piece longer than the window.
      if (room >= bounds.piece) {
        throw XmlException(QStringLiteral("%1: a piece of markup longer than %2 bytes at offset %3")
                               .arg(origin)
                               .arg(bounds.piece)
                               .arg(base));
      }
      room = std::min(room * 2, std::max(bounds.piece, window));
    }
    base += static_cast<size_t>(at - text);
    stopped();
  }
}

void XmlReader::Find(const Element& element, const QByteArrayView* names, int count,
                     QByteArrayView* values) {
  std::fill(values, values + count, QByteArrayView());
  int next = 0;  // where the name of the following attribute is expected
  for (int i = 0; i < element.count; ++i) {
    const Attribute& a = element.attributes[i];
    for (int k = 0; k < count; ++k) {
      const int j = next + k < count ? next + k : next + k - count;
      // The first attribute of a name wins.
      if (values[j].isNull() && static_cast<size_t>(names[j].size()) == a.nameLength &&
          std::memcmp(names[j].data(), a.name, a.nameLength) == 0) {
        values[j] = QByteArrayView(a.value, static_cast<qsizetype>(a.valueLength));
        next = j + 1 < count ? j + 1 : 0;
        break;
      }
    }
  }
}

}  // namespace fw
