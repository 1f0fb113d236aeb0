#pragma once

#include <QByteArrayView>
#include <QString>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace fw {

// The limits of a read of a file (XmlReader::ReadFile). A file larger than `document` bytes is
// refused before any of it is read, and a piece of markup (a tag with its attributes, a comment, a
// run of text) that does not fit in `piece` bytes once it is met: a damaged or hostile file is then
// refused at once or after a read of at most that much, in that much memory, with XmlException
// ("origin: reason"). `stop`, when given: once it is set (by any thread, or a signal handler) the
// read ends before its next window, raising XmlReader::Stopped.
struct XmlBounds {
  size_t document = SIZE_MAX;
  size_t piece = SIZE_MAX;
  const std::atomic<bool>* stop = nullptr;
};

// Reads an XML 1.0 document in UTF-8 in one pass without building a tree: each
// element's start tag (its depth, name and attributes) goes to a handler as it is
// read. Within its bounds it accepts and refuses exactly the texts XmlDocument does, with the same
// error, and gives the same names and values: the five predefined entities and
// character references are replaced in attribute values (any other entity stays as
// written), tab, line feed and carriage return in a value read as spaces (a
// carriage return and line feed as one), bytes that are not valid UTF-8 pass
// through unchanged, a leading byte order mark is skipped, a zero byte ends the
// text. Document type declarations are skipped, never interpreted; comments,
// processing instructions, CDATA sections and text are read over and not handed on.
class XmlReader {
 public:
  // Names and values end with a zero byte, and come with their lengths (a value
  // holding a character reference to U+0000 ends there, as XmlDocument reads it).
  struct Attribute {
    const char* name;
    const char* value;
    size_t nameLength;
    size_t valueLength;
  };
  struct Element {
    int depth;  // 1 for the root element
    const char* name;
    const Attribute* attributes;  // in document order
    int count;
    size_t offset;  // of the tag's "<" in the text
  };
  class Handler {
   public:
    virtual ~Handler() = default;
    // Before anything else: the size of the text.
    virtual void begin(size_t size) { static_cast<void>(size); }
    virtual void startElement(const Element& element) = 0;
    // Reading a file (ReadFile), before the part of the text read so far is written
    // over by the next: whatever the handler still holds of what it was given (names,
    // values) must be used or copied now.
    virtual void moving() {}
    // After the last element of a text that reads whole as a document, while the text
    // is still there (not when the text is refused or the handler raised).
    virtual void end() {}
  };

  // Reads text[0 … size-1], changing it in place: names and values are decoded where
  // they stand and end with a zero byte, so that what the handler is given points into
  // the text and stays valid as long as the text does. Raises XmlException
  // ("origin: reason at offset N", or "origin: not one root element" for a text with
  // more than one) for a text that is not a well-formed document with one root
  // element. When the handler raises, the rest of the text is still read (and handed
  // nothing): a fault of the text is raised before the handler's exception, which is
  // raised again otherwise. The handler is given nothing after the root element.
  static void Read(char* text, size_t size, const QString& origin, Handler& handler);

  using Bounds = XmlBounds;
  // A read ended by its stop: no fault of the text, which was not read to its end.
  struct Stopped : std::exception {
    const char* what() const noexcept override { return "the read was stopped"; }
  };

  // The same over the file open at fd (its whole contents, size bytes as far as it
  // was told), read a window of about `window` bytes at a time into one buffer that is
  // used again for the next, so that a large document never lies in memory whole; a
  // tag or other piece that does not fit makes the buffer larger, up to the bounds'
  // piece. A zero byte ends the text there, as it does the whole text's: of the file
  // beyond the window it stands in only the last byte is read. What the handler is
  // given then stays valid until its moving() (or the end of the read). Offsets are in
  // the file; a read that fails raises XmlException ("origin: reason").
  static constexpr size_t kWindow = size_t{256} << 10;
  static void ReadFile(int fd, size_t size, const QString& origin, Handler& handler,
                       size_t window = kWindow, const Bounds& bounds = {});

  // values[i] = the value of the first attribute named names[i], or a null view, for
  // i in 0 … count-1. Fastest when the names come in the attributes' order.
  static void Find(const Element& element, const QByteArrayView* names, int count,
                   QByteArrayView* values);
};

}  // namespace fw
