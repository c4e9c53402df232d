// Bytes seen as char, which std::string and std::string_view hold, or as
// unsigned char, which the C libraries at the program's edges take (zlib's
// Bytef, Xlib's property data, giflib's GifByteType) and the number reader
// reads. Both are character types, which may look at the bytes of any object,
// so the view is sound; this is the one place that converts between them.
//
// Header only; the views own nothing and live no longer than the bytes.
#pragma once

#include <cstddef>
#include <string_view>

// NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): char and unsigned
// char are both character types; no other cast converts their pointers.

inline const unsigned char* unsigned_bytes(const char* bytes) {
    return reinterpret_cast<const unsigned char*>(bytes);
}

inline unsigned char* unsigned_bytes(char* bytes) {
    return reinterpret_cast<unsigned char*>(bytes);
}

inline std::string_view char_bytes(const unsigned char* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

// NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
