#pragma once

#include <string_view>

namespace splitset {

// Cuts a text into lines as it arrives, in pieces of any size. A line ends at CR LF,
// at a lone CR or at a lone LF (LF CR is two line ends). A NUL byte ends the text.
// A last line without a line end still counts; a line end at the very end of the
// text adds no empty line. A CR at the end of one piece and an LF at the start of
// the next are one line end.
class LineSplitter {
 public:
  class Receiver {
   public:
    // The next bytes of the current line (never empty, never holding CR, LF or NUL).
    virtual void lineText(std::string_view text) = 0;
    // The current line is complete.
    virtual void lineEnd() = 0;
    // False once the receiver needs nothing more; the splitter then stops early.
    virtual bool wantsMore() const = 0;

   protected:
    ~Receiver() = default;
  };

  // Hands the lines in piece to receiver. Returns false when no more text is wanted:
  // the text has ended (NUL) or the receiver wants no more.
  bool feed(std::string_view piece, Receiver& receiver);

  // Ends the text: a last line without a line end is delivered.
  void finish(Receiver& receiver);

 private:
  bool m_ended = false;         // a NUL byte was seen, or finish() was called
  bool m_afterCr = false;       // the last byte was a CR: an LF next is part of its line end
  bool m_lineStarted = false;   // the current line has bytes
};

}  // namespace splitset
