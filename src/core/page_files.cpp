/*
 * Serves the embedded page: read finds a path by scanning the table and decodes its brotli stream
 * into a string, and content_type picks a MIME type from the path's ending.
 */
#include "core/page_files.hpp"

#include <brotli/decode.h>

#include <memory>

namespace lumoth {

std::optional<std::string> brotli_decompress(std::span<const std::uint8_t> stream) {
  // The unique_ptr frees the decoder on every return.
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;
  std::string out;
  std::size_t available_in = stream.size();
  const std::uint8_t *next_in = stream.data();
  // Decoding goes through a 64 KiB buffer whose output is appended to out after each round.
  std::uint8_t buffer[64 * 1024];
  for (;;) {
    std::size_t available_out = sizeof buffer;
    std::uint8_t *next_out = buffer;
    BrotliDecoderResult result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                               &available_out, &next_out, nullptr);
    out.append(reinterpret_cast<const char *>(buffer), sizeof buffer - available_out);
    // Success with input left over still gives nothing, so bytes after the stream's end are
    // rejected.
    if (result == BROTLI_DECODER_RESULT_SUCCESS) return available_in == 0 ? std::optional(out) : std::nullopt;
    // The buffer was full, so decoding continues with the buffer empty again.
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) continue;
    return std::nullopt; // error, or input ended early
  }
}

std::optional<std::string> PageFileTable::read(std::string_view path) const {
  // Linear scan; the first matching path wins.
  for (const PageFile &file : files_) {
    if (file.path == path) return brotli_decompress({file.data, file.size});
  }
  return std::nullopt;
}

std::string_view content_type(std::string_view path) {
  auto ends = [&](std::string_view suffix) {
    // ".json" does not end in ".js", so the order of the checks below does not matter for it.
    return path.size() >= suffix.size() && path.substr(path.size() - suffix.size()) == suffix;
  };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".png")) return "image/png";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

} // namespace lumoth
