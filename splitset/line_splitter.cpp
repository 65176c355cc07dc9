/*
 * Cuts bytes arriving in pieces of any size into lines at CR, LF or CR LF, ending for good at a
 * NUL. Its flags outlive each feed, so lines may span pieces; finish closes the last one.
 */
#include "splitset/line_splitter.h"

#include <cstddef>

namespace splitset {

bool LineSplitter::feed(std::string_view piece, Receiver& receiver) {
  std::size_t position = 0;
  while (!m_ended && position < piece.size() && receiver.wantsMore()) {
    // The CR already ended the line, so an LF right after it, even in the next piece, is dropped.
    if (m_afterCr) {
      m_afterCr = false;
      if (piece[position] == '\n') {
        ++position;
        continue;
      }
    }
    const std::size_t end = piece.find_first_of(std::string_view("\r\n\0", 3), position);
    const std::size_t stop = end == std::string_view::npos ? piece.size() : end;
    if (stop > position) {
      m_lineStarted = true;
      receiver.lineText(piece.substr(position, stop - position));
    }
    if (stop == piece.size()) break;
    const char byte = piece[stop];
    position = stop + 1;
    if (byte == '\0') {
      finish(receiver);
      break;
    }
    m_lineStarted = false;
    m_afterCr = byte == '\r';
    if (receiver.wantsMore()) receiver.lineEnd();
  }
  return !m_ended && receiver.wantsMore();
}

void LineSplitter::finish(Receiver& receiver) {
  if (m_ended) return;
  m_ended = true;
  // Only an unterminated line needs this; after "a\n" nothing is added.
  if (m_lineStarted && receiver.wantsMore()) receiver.lineEnd();
  m_lineStarted = false;
}

}  // namespace splitset
