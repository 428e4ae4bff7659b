#pragma once
// The embedded page: a read-only table from path to a raw brotli stream.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace lumoth {

struct PageFile {
  std::string_view path; // "/index.html", "/assets/index-<hash>.js", ...
  const std::uint8_t *data;
  std::size_t size;
};

class PageFileTable {
public:
  explicit PageFileTable(std::span<const PageFile> files) : files_(files) {}

  std::span<const PageFile> files() const { return files_; }
  // Decompressed content, or nothing for a path not in the table (or a
  // stream that does not decode).
  std::optional<std::string> read(std::string_view path) const;

private:
  std::span<const PageFile> files_;
};

// Brotli-decodes a whole stream; nothing when it is not a valid stream.
std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream);

// Content type for a served path, with charset for text.
std::string_view content_type(std::string_view path);

// The table compiled into the program (generated from dist/ at build time).
PageFileTable embedded_page_files();

} // namespace lumoth
