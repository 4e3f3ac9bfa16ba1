#pragma once

// The work buffers of a thread that reads, scales and encodes picture after
// picture, such as an export's rendering worker. Each keeps its memory from
// one picture to the next and grows to the largest seen, so that past the
// first pictures a step neither allocates them nor touches fresh pages (a
// buffer made anew each step costs a page fault for every 4 KiB it covers).

#include <string>

#include "images/jpeg_encode.h"
#include "util/rgba_image.h"

namespace tesmora::images {

struct PictureBuffers {
  std::string file;     // a picture file's bytes
  std::string stream;   // a PNG's compressed stream, when it comes in several chunks
  PixelBytes inflated;  // a PNG's filtered rows, inflated
  RgbaImage decoded;    // the decoded picture
  PixelBytes rows;      // the resizer's rows between its two passes
  RgbaImage frame;      // the picture drawn into its frame
  PixelBytes filtered;  // the encoder's filtered rows
  PixelBytes packed;    // and their deflated stream
  std::string encoded;  // the encoded picture
  JpegEncoder jpeg;     // the JPEG encoder's state and output
};

}  // namespace tesmora::images
