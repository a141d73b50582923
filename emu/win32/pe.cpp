/*
** pe.cpp: the PE loader of the emulated 32-bit Windows process (see
** machine.h): maps an i386 image, applies its base relocations, binds its
** imports and sets up its TLS block.
*/
#include "emu/win32/machine.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace w32 {

namespace {

// Holds a parsed image before it reaches the guest: the sections are laid out at their relative
// addresses in a zero-filled buffer, so an RVA indexes image directly. Relocation and import
// binding later patch this buffer, not the file.
struct Pe {
  std::vector<uint8_t> image; /* mapped as at run time, at the preferred base */
  // Image base from the optional header; relocate subtracts it from the load base to get the
  // delta.
  uint32_t preferredBase = 0;
  // Entry point as an RVA; 0 means the image has none, and loadImage then leaves Image::entry at
  // 0.
  uint32_t entry = 0;
  // Data directories as [RVA, size] pairs, of which only the first 16 are kept. The indices used
  // here are 0 exports, 1 imports, 5 base relocations and 9 TLS. Entries the header does not list
  // stay 0, and each reader takes 0 as absent.
  uint32_t directory[16][2] = {};
};

// An out-of-range read yields 0 instead of failing, so a truncated field reads as an absent one;
// le32 does the same.
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
  if (at + 2 > b.size()) return 0;
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  if (at + 4 > b.size()) return 0;
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Reads up to the first NUL or the end of the buffer, whichever comes first.
std::string cString(const std::vector<uint8_t>& b, size_t at) {
  std::string s;
  while (at < b.size() && b[at]) s += static_cast<char>(b[at++]);
  return s;
}

// Fills pe and returns true, or returns false with why set to a short reason that callers append
// to their own message. With kind Dll only images with the DLL flag pass; with Exe only images
// without it pass.
bool parsePe(const std::string& path, Pe& pe, std::string& why, ImageKind kind = ImageKind::Dll) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return why = "it cannot be read", false;
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (file.size() < 0x40 || file[0] != 'M' || file[1] != 'Z') return why = "no MZ header", false;
  uint32_t pe32 = le32(file, 0x3C);
  if (le32(file, pe32) != 0x00004550) return why = "no PE header", false;
  uint32_t header = pe32 + 4;
  if (le16(file, header) != 0x014C) return why = "not an i386 image", false;
  bool dll = le16(file, header + 18) & 0x2000;
  if (kind == ImageKind::Dll && !dll) return why = "not a DLL", false;
  if (kind == ImageKind::Exe && dll) return why = "a DLL, not a program", false;
  uint32_t sections = le16(file, header + 2);
  uint32_t optional = header + 20;
  if (le16(file, optional) != 0x010B) return why = "not a PE32 image", false;
  pe.entry = le32(file, optional + 16);
  pe.preferredBase = le32(file, optional + 28);
  uint32_t imageSize = le32(file, optional + 56);
  uint32_t headersSize = le32(file, optional + 60);
  uint32_t dirs = le32(file, optional + 92);
  // Copies at most 16 directory entries, even when the header's count claims more.
  for (uint32_t i = 0; i < dirs && i < 16; i++) {
    pe.directory[i][0] = le32(file, optional + 96 + 8 * i);
    pe.directory[i][1] = le32(file, optional + 100 + 8 * i);
  }
  if (imageSize == 0 || imageSize > 0x4000000 || headersSize > file.size()) {
    return why = "implausible sizes", false;
  }
  // Rounds the image size up to a whole 4 KiB page: a declared size of 0x5001 gives a 0x6000-byte
  // buffer. Everything no section fills stays zero.
  pe.image.assign((imageSize + 0xFFF) & ~0xFFFu, 0);
  std::memcpy(pe.image.data(), file.data(), headersSize);
  // The section table follows the optional header, whose size sits at offset 16 of the file
  // header; each table entry is 40 bytes.
  uint32_t table = optional + le16(file, header + 16);
  for (uint32_t s = 0; s < sections; s++) {
    uint32_t at = table + 40 * s;
    uint32_t virtualSize = le32(file, at + 8), address = le32(file, at + 12);
    uint32_t rawSize = le32(file, at + 16), raw = le32(file, at + 20);
    // Copies the smaller of the raw and virtual sizes, or the raw size when the virtual size is 0.
    // Raw 0x400 and virtual 0x234 copy 0x234 bytes, and the rest of the section stays zero.
    uint32_t n = rawSize < virtualSize || virtualSize == 0 ? rawSize : virtualSize;
    if (raw + n > file.size() || address + n > pe.image.size()) return why = "a section outside the file", false;
    std::memcpy(pe.image.data() + address, file.data() + raw, n);
  }
  return true;
}

// Lists each named export with its RVA. The ordinal read from the name-ordinal table indexes the
// function table directly, and exports without a name are not listed. With no export directory the
// list is empty.
std::vector<std::pair<std::string, uint32_t>> exportsOf(const Pe& pe) {
  std::vector<std::pair<std::string, uint32_t>> out;
  uint32_t dir = pe.directory[0][0];
  if (!dir) return out;
  uint32_t names = le32(pe.image, dir + 24), functions = le32(pe.image, dir + 28);
  uint32_t nameTable = le32(pe.image, dir + 32), ordinals = le32(pe.image, dir + 36);
  for (uint32_t i = 0; i < names; i++) {
    std::string name = cString(pe.image, le32(pe.image, nameTable + 4 * i));
    uint16_t ordinal = le16(pe.image, ordinals + 2 * i);
    out.emplace_back(name, le32(pe.image, functions + 4 * ordinal));
  }
  return out;
}

// Adds base - preferredBase to every HIGHLOW target, with unsigned wraparound for a downward move.
// Preferred 0x10000000 and base 0x00800000 give delta 0xF0800000, which turns 0x10001234 into
// 0x00801234. Blocks are walked by their own size fields, and a block size under 8 stops the walk.
// With no relocation directory the loop never runs.
void relocate(Pe& pe, uint32_t base) {
  uint32_t delta = base - pe.preferredBase;
  uint32_t at = pe.directory[5][0], end = at + pe.directory[5][1];
  while (at + 8 <= end) {
    uint32_t page = le32(pe.image, at), size = le32(pe.image, at + 4);
    if (size < 8) break;
    for (uint32_t e = at + 8; e + 2 <= at + size; e += 2) {
      uint16_t entry = le16(pe.image, e);
      uint32_t type = entry >> 12, where = page + (entry & 0xFFF);
      if (type == 0) continue; /* padding */
      if (type != 3) fail("relocation of type " + std::to_string(type) + " (only HIGHLOW is known)");
      put32(pe.image, where, le32(pe.image, where) + delta);
    }
    at += size;
  }
}

// Walks the 20-byte import descriptors until one has a zero name RVA, writing each resolved
// address into that descriptor's IAT slot. Every import by ordinal and every unresolved name is
// gathered first, so one fail reports them all. An unresolved name still gets 0 written.
void bindImports(Pe& pe, const std::string& path, const ImportResolver& resolve) {
  std::vector<std::string> missing;
  for (uint32_t d = pe.directory[1][0]; d && le32(pe.image, d + 12); d += 20) {
    std::string dll = cString(pe.image, le32(pe.image, d + 12));
    // A zero lookup RVA falls back to the IAT, which still holds the name RVAs here because each
    // slot is read before it is written.
    uint32_t lookup = le32(pe.image, d) ? le32(pe.image, d) : le32(pe.image, d + 16);
    uint32_t iat = le32(pe.image, d + 16);
    for (uint32_t i = 0;; i++) {
      uint32_t thunk = le32(pe.image, lookup + 4 * i);
      if (!thunk) break;
      if (thunk & 0x80000000u) {
        missing.push_back(dll + " ordinal " + std::to_string(thunk & 0xFFFF));
        continue;
      }
      // Skips the two-byte hint that precedes the name.
      std::string name = cString(pe.image, thunk + 2);
      uint32_t address = resolve(dll, name);
      if (!address) missing.push_back(dll + "!" + name);
      put32(pe.image, iat + 4 * i, address);
    }
  }
  if (!missing.empty()) {
    std::string list;
    for (const std::string& m : missing) list += " " + m;
    fail(path + " imports what is not served here:" + list);
  }
}

/* The TLS template copied into the thread's block; slot index 0. */
void setUpTls(const Pe& pe, uint32_t base, Image& image) {
  // The directory's start, end, index and callback fields are virtual addresses in the relocated
  // image, so subtracting base gives buffer offsets. This relies on relocate having already run
  // with the same base.
  uint32_t dir = pe.directory[9][0];
  if (!dir) return;
  uint32_t start = le32(pe.image, dir), end = le32(pe.image, dir + 4);
  uint32_t indexAt = le32(pe.image, dir + 8), callbacks = le32(pe.image, dir + 12);
  uint32_t zeroFill = le32(pe.image, dir + 16);
  uint32_t size = end - start;
  // The block holds the raw template followed by zeroFill zero bytes: 0x20 bytes of data and 0x10
  // of zero fill make a 0x30-byte block. The allocation adds 16 spare bytes.
  uint32_t block = guestHeap(size + zeroFill + 16);
  std::vector<uint8_t> data(size + zeroFill, 0);
  std::memcpy(data.data(), pe.image.data() + (start - base), size);
  writeGuest(block, data.data(), data.size());
  write32(kTlsBase, block);
  if (indexAt) write32(indexAt, 0);
  // Gathers callback addresses until a zero entry; they are not called here, since notify runs
  // them on attach and detach.
  for (uint32_t at = callbacks; at; at += 4) {
    uint32_t fn = le32(pe.image, at - base);
    if (!fn) break;
    image.tlsCallbacks.push_back(fn);
  }
}

}  // namespace

// Parses with the default kind, so a program image fails as well as an unreadable or malformed
// file. names is cleared only on success.
bool peExportNames(const std::string& path, std::vector<std::string>& names) {
  Pe pe;
  std::string why;
  if (!parsePe(path, pe, why)) return false;
  names.clear();
  for (const auto& e : exportsOf(pe)) names.push_back(e.first);
  return true;
}

// Order matters: relocation comes before import binding, because binding writes absolute stub
// addresses that must not receive the delta, and both come before the copy into guest memory. DLLs
// and relocatable programs load at kImageBase. A program without relocations keeps its preferred
// base, which must start at or above the stack's top and end at or below kHeapBase.
Image loadImage(const std::string& path, const ImportResolver& resolve, ImageKind kind) {
  Pe pe;
  std::string why;
  if (!parsePe(path, pe, why, kind)) fail("cannot load " + path + ": " + why);
  Image image;
  image.path = path;
  bool relocatable = pe.directory[5][0] && pe.directory[5][1];
  image.base = kind == ImageKind::Dll || relocatable ? kImageBase : pe.preferredBase;
  if (image.base != kImageBase &&
      (image.base < kStackBase + kStackSize || image.base + pe.image.size() > kHeapBase)) {
    fail("cannot load " + path + ": its fixed base " + hex(image.base) + " lies in the system's memory");
  }
  image.size = static_cast<uint32_t>(pe.image.size());
  relocate(pe, image.base);
  bindImports(pe, path, resolve);
  mapZeroed(image.base, image.size);
  writeGuest(image.base, pe.image.data(), pe.image.size());
  // A zero entry RVA stays 0 rather than becoming the base.
  image.entry = pe.entry ? image.base + pe.entry : 0;
  noteImage(image.base, pe.preferredBase, image.size);
  // Export RVAs become guest addresses here.
  for (auto& e : exportsOf(pe)) image.exports.emplace_back(e.first, image.base + e.second);
  setUpTls(pe, image.base, image);
  return image;
}

// Linear search in which the first matching name wins; 0 means not exported.
uint32_t imageExport(const Image& image, const std::string& name) {
  for (const auto& e : image.exports) {
    if (e.first == name) return e.second;
  }
  return 0;
}

}  // namespace w32
