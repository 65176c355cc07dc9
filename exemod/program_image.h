#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Where the program in a program file ends and a trailer appended to it begins,
// for the two kinds of program file there are: ELF (Linux) and PE (Windows). Only
// the headers and what they point to in the file are read; every offset taken
// from the file is checked against the file's size.
namespace exemod {

// Where the ELF image in image ends: the furthest of the ELF header, the
// program and section header tables, every segment's file bytes and every
// section that occupies file bytes. What follows is a trailer. Raises
// platform::Error when image is not an ELF file or its headers point outside
// it.
std::uint64_t elfImageEnd(const std::string& image);

// The parts of a PE file (an MZ header whose e_lfanew field leads to
// "PE\0\0", the COFF file header, the optional header of a PE32 or PE32+ file,
// the section table and what they point to) that tell where it ends.
struct PeLayout {
  // Where the program ends: the furthest of its headers and section table, every
  // section's raw data, the COFF symbol table with its string table, the data of
  // every debug directory entry, and the certificate table. What follows is a
  // trailer.
  std::uint64_t end = 0;
  // The certificate table (an Authenticode signature), where the security data
  // directory puts it: its file offset and size; a size of 0 means none.
  std::uint64_t certificateOffset = 0;
  std::uint64_t certificateSize = 0;
};

// True when image begins with the MZ header's magic "MZ".
bool hasMzHeader(std::string_view image);

// The layout of the PE file image. Raises platform::Error: "Not a program file
// (neither ELF nor PE): ..." when its MZ header leads to no PE header (a DOS
// program, or no MZ header at all); "Damaged PE program file: ..." when a
// header is cut short or of an unknown kind, or points outside the file.
PeLayout peLayout(const std::string& image);

// Where the program in image ends, for an ELF file (elfImageEnd) or a PE file
// (peLayout), signed or not. Raises platform::Error as those do, and "Not a
// program file (neither ELF nor PE)" for anything else.
std::uint64_t programEnd(const std::string& image);

// programEnd for a program that is to carry a trailer: refuses a signed PE file
// too, since a trailer appended after its certificate table would break the
// signature, and one put before it would not end the file, where the program
// looks for its text.
std::uint64_t programImageEnd(const std::string& image);

}  // namespace exemod
