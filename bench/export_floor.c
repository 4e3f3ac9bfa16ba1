/* The floor of an HTML or Markdown export: the least work that turns a
 * guide's screenshots into its step pictures, with nothing of the program
 * around it. For every step: read the PNG, inflate it (libdeflate), undo its
 * row filters, cut out the 1014 x 562 frame, filter it with Paeth as RGB,
 * deflate it at libdeflate's level 2 and wrap it as a PNG; then either
 * Base64 it into one HTML file, in step order (html), or write it as a file
 * of its own (markdown). Two worker threads, each keeping its buffers.
 *
 *   tesmora_export_floor html|markdown STEPS-FILE OUTPUT
 *
 * STEPS-FILE has one line per step: the screenshot's path and the left and
 * top of the frame in it. OUTPUT is the HTML file, or the folder of the
 * Markdown export's pictures. */

#include <libdeflate.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

/* The frame size is fixed at compile time; the row arrays in frame_png and the IHDR it writes both
   take it from here. */
#define FRAME_W 1014
#define FRAME_H 562
#define THREADS 2

/* Filled by main before the workers start. In html mode the worker that takes a step allocates its
   out, and main frees it after writing it to the page. */
struct step {
  char path[4096];
  int left, top;
  /* The result, until the writer has taken it (html). */
  char* out;
  size_t out_size;
  /* Set under lock together with out and out_size, so whoever sees it as 1 there can use both. */
  int done;
};

/* One set per worker, so the contents need no lock. The capacities let a buffer carry over from
   step to step and be replaced only when a larger one is needed. */
struct buffers {
  unsigned char *file, *raw, *rgba, *filtered, *packed, *png;
  size_t file_cap, raw_cap, rgba_cap, filtered_cap, packed_cap, png_cap;
};

static struct step* steps;
/* steps and step_count no longer change once the threads run, so they are read without the lock;
   next_step is shared and changes only under it. */
static size_t step_count, next_step;
static int html_mode;
static const char* output;
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t finished = PTHREAD_COND_INITIALIZER;

/* Growing drops the old contents instead of copying them, so callers must fill the buffer afresh
   after each call. */
static void* grow(unsigned char** p, size_t* cap, size_t need) {
  if (*cap < need) {
    free(*p);
    *p = malloc(need);
    *cap = need;
    if (!*p) {
      fputs("out of memory\n", stderr);
      exit(1);
    }
  }
  return *p;
}

static uint32_t be32(const unsigned char* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}
static void put32(unsigned char* p, uint32_t v) {
  p[0] = v >> 24, p[1] = v >> 16, p[2] = v >> 8, p[3] = v;
}

/* The distances of a + b - c from a, b and c, simplified. For a=100, b=110, c=105 they are 5, 5
   and 0, so c is the prediction. Ties go to a, then b, an order the PNG format fixes. */
static int paeth(int a, int b, int c) {
  int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

/* Ends the whole process, from a worker thread too, so no caller has an error to pass on. */
static void fail(const char* what, const char* path) {
  fprintf(stderr, "%s: %s\n", what, path);
  exit(1);
}

/* Reads and decodes one 8-bit RGB or RGBA PNG into b->rgba; its width. */
static uint32_t decode(const char* path, struct buffers* b, uint32_t* height) {
  FILE* f = fopen(path, "rb");
  if (!f) fail("cannot open", path);
  fseek(f, 0, SEEK_END);
  size_t size = (size_t)ftell(f);
  fseek(f, 0, SEEK_SET);
  grow(&b->file, &b->file_cap, size);
  if (fread(b->file, 1, size, f) != size) fail("cannot read", path);
  fclose(f);
  const unsigned char* p = b->file;
  /* Width and height follow the 8-byte signature and the 8-byte IHDR header. Colour type 6 is
     RGBA. These must be read before the loop below, which overwrites the start of the file buffer. */
  uint32_t w = be32(p + 16), h = be32(p + 20);
  unsigned bpp = p[25] == 6 ? 4 : 3;
  /* The IDAT chunks joined in place (each moved down over the headers). */
  size_t pos = 8, joined = 0;
  /* A chunk has 12 bytes around its data: length, type and CRC. The joined data ends before the
     next header, so moving it down never destroys a length still to be read. */
  while (pos + 12 <= size) {
    uint32_t len = be32(p + pos);
    if (!memcmp(p + pos + 4, "IDAT", 4)) {
      memmove(b->file + joined, p + pos + 8, len);
      joined += len;
    }
    pos += 12 + len;
  }
  size_t row = (size_t)w * bpp, raw_size = (row + 1) * h;
  grow(&b->raw, &b->raw_cap, raw_size);
  /* A libdeflate decompressor must not be used by two threads at once, so each thread keeps its
     own. */
  static __thread struct libdeflate_decompressor* d;
  if (!d) d = libdeflate_alloc_decompressor();
  /* With NULL for the actual size, libdeflate also reports an error when the data inflates to less
     than raw_size. */
  if (libdeflate_zlib_decompress(d, b->file, joined, b->raw, raw_size, NULL) != LIBDEFLATE_SUCCESS)
    fail("cannot inflate", path);
  grow(&b->rgba, &b->rgba_cap, (size_t)w * h * 4);
  /* Rows are restored in place from the top down, because the filters that look up need the
     finished row above. */
  for (uint32_t y = 0; y < h; ++y) {
    unsigned char* line = b->raw + y * (row + 1);
    unsigned char* cur = line + 1;
    const unsigned char* prev = y ? line - row : NULL;
    switch (line[0]) {
      case 0: break;
      case 1:
        if (bpp == 4) {
          /* A pixel at a time: four byte-wise sums in one word. */
          uint32_t left = 0;
          for (size_t i = 0; i < row; i += 4) {
            uint32_t v;
            memcpy(&v, cur + i, 4);
            /* The low seven bits are added apart from the top bit, so no carry reaches the next
               byte. For 0xf0 + 0x20: 0x70 + 0x20 = 0x90, and flipping the top bit gives 0x10, the
               sum modulo 256. */
            v = ((v & 0x7f7f7f7fu) + (left & 0x7f7f7f7fu)) ^ ((v ^ left) & 0x80808080u);
            memcpy(cur + i, &v, 4);
            left = v;
          }
        } else {
          for (size_t i = bpp; i < row; ++i) cur[i] += cur[i - bpp];
        }
        break;
      case 2:
        for (size_t i = 0; prev && i < row; ++i) cur[i] += prev[i];
        break;
      default:
        for (size_t i = 0; i < row; ++i) {
          int a = i >= bpp ? cur[i - bpp] : 0, up = prev ? prev[i] : 0, c = prev && i >= bpp ? prev[i - bpp] : 0;
          /* Neighbours outside the picture count as zero. The average is taken in int, so 200 +
             100 gives 150 and does not wrap first. */
          cur[i] += line[0] == 3 ? (a + up) >> 1 : paeth(a, up, c);
        }
    }
    unsigned char* out = b->rgba + (size_t)y * w * 4;
    if (bpp == 4) {
      memcpy(out, cur, row);
    } else {
      for (uint32_t x = 0; x < w; ++x) memcpy(out + x * 4, cur + x * 3, 3), out[x * 4 + 3] = 255;
    }
  }
  *height = h;
  return w;
}

/* The CRC covers the type and the data but not the length. The caller provides room for len + 12
   bytes, and *o ends up just past the chunk. */
static void chunk(unsigned char** o, const char* type, const unsigned char* data, uint32_t len) {
  put32(*o, len);
  memcpy(*o + 4, type, 4);
  if (len) memcpy(*o + 8, data, len);
  put32(*o + 8 + len, libdeflate_crc32(0, *o + 4, len + 4));
  *o += 12 + len;
}

/* The step's frame as a PNG in b->png; its size. */
static size_t frame_png(const struct step* s, struct buffers* b) {
  uint32_t h = 0, w = decode(s->path, b, &h);
  if ((uint32_t)s->left + FRAME_W > w || (uint32_t)s->top + FRAME_H > h) fail("frame outside", s->path);
  const size_t row = FRAME_W * 3, filtered_size = (row + 1) * FRAME_H;
  grow(&b->filtered, &b->filtered_cap, filtered_size);
  /* The current and the previous row take turns here, unfiltered, since Paeth predicts from the
     original bytes. */
  unsigned char rgb[2][FRAME_W * 3];
  for (uint32_t y = 0; y < FRAME_H; ++y) {
    const unsigned char* in = b->rgba + ((size_t)(s->top + y) * w + s->left) * 4;
    unsigned char* cur = rgb[y % 2];
    const unsigned char* prev = y ? rgb[(y + 1) % 2] : NULL;
    for (uint32_t x = 0; x < FRAME_W; ++x) memcpy(cur + x * 3, in + x * 4, 3);
    unsigned char* out = b->filtered + y * (row + 1);
    out[0] = 4;
    static const unsigned char zeros[FRAME_W * 3];
    const unsigned char* up = prev ? prev : zeros;
    /* With no pixel to the left, Paeth's prediction comes down to the byte above. */
    for (size_t i = 0; i < 3; ++i) out[1 + i] = (unsigned char)(cur[i] - up[i]);
    size_t i = 3;
#if defined(__SSE2__)
    /* Filtering reads only raw rows: eight bytes at once. */
    const __m128i zero = _mm_setzero_si128();
    /* Bytes are widened to 16 bits because the differences can be negative and reach 510 in size.
       A row of 3042 bytes leaves 7 for the plain loop below. */
    for (; i + 8 <= row; i += 8) {
      const __m128i x = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(cur + i)), zero);
      const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(cur + i - 3)), zero);
      const __m128i bb = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(up + i)), zero);
      const __m128i c = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(up + i - 3)), zero);
      const __m128i bc = _mm_sub_epi16(bb, c), ac = _mm_sub_epi16(a, c), abc = _mm_add_epi16(bc, ac);
      const __m128i pa = _mm_max_epi16(bc, _mm_sub_epi16(zero, bc)), pb = _mm_max_epi16(ac, _mm_sub_epi16(zero, ac));
      const __m128i pc = _mm_max_epi16(abc, _mm_sub_epi16(zero, abc));
      /* The opposite of paeth's first test, with strict comparisons so that ties still go to a. */
      const __m128i not_a = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
      const __m128i use_c = _mm_cmpgt_epi16(pb, pc);
      const __m128i b_or_c = _mm_or_si128(_mm_and_si128(use_c, c), _mm_andnot_si128(use_c, bb));
      const __m128i predicted = _mm_or_si128(_mm_and_si128(not_a, b_or_c), _mm_andnot_si128(not_a, a));
      /* Keeping the low byte wraps the difference as PNG wants: 10 - 20 becomes 0xf6. Without the
         mask the pack would clamp it to 0. */
      const __m128i d = _mm_and_si128(_mm_sub_epi16(x, predicted), _mm_set1_epi16(0xff));
      _mm_storel_epi64((__m128i*)(out + 1 + i), _mm_packus_epi16(d, zero));
    }
#endif
    for (; i < row; ++i) out[1 + i] = (unsigned char)(cur[i] - paeth(cur[i - 3], up[i], up[i - 3]));
  }
  static __thread struct libdeflate_compressor* c;
  if (!c) c = libdeflate_alloc_compressor(2);
  size_t bound = libdeflate_zlib_compress_bound(c, filtered_size);
  grow(&b->packed, &b->packed_cap, bound);
  size_t n = libdeflate_zlib_compress(c, b->filtered, filtered_size, b->packed, bound);
  /* The signature and the three chunks add 8 + 25 + 12 + 12 = 57 bytes to the packed data. */
  grow(&b->png, &b->png_cap, n + 64);
  unsigned char* o = b->png;
  memcpy(o, "\x89PNG\r\n\x1a\n", 8);
  o += 8;
  unsigned char ihdr[13] = {0};
  put32(ihdr, FRAME_W), put32(ihdr + 4, FRAME_H), ihdr[8] = 8, ihdr[9] = 2;
  chunk(&o, "IHDR", ihdr, 13);
  chunk(&o, "IDAT", b->packed, (uint32_t)n);
  chunk(&o, "IEND", NULL, 0);
  return (size_t)(o - b->png);
}

static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

/* Returns a malloc'd img line without a closing NUL; the caller frees it and goes by *size. */
static char* base64_img(const unsigned char* p, size_t n, size_t* size) {
  static const char head[] = "<img src=\"data:image/png;base64,", tail[] = "\">\n";
  char* out = malloc(sizeof head + (n + 2) / 3 * 4 + sizeof tail);
  char* o = out + sizeof head - 1;
  memcpy(out, head, sizeof head - 1);
  size_t i = 0;
  for (; i + 3 <= n; i += 3, o += 4) {
    uint32_t v = (uint32_t)p[i] << 16 | (uint32_t)p[i + 1] << 8 | p[i + 2];
    o[0] = kAlphabet[v >> 18], o[1] = kAlphabet[(v >> 12) & 63], o[2] = kAlphabet[(v >> 6) & 63],
    o[3] = kAlphabet[v & 63];
  }
  /* One or two bytes left over are padded to a full group: a lone 0x4d becomes "TQ==". */
  if (i < n) {
    uint32_t v = (uint32_t)p[i] << 16 | (i + 1 < n ? (uint32_t)p[i + 1] << 8 : 0);
    o[0] = kAlphabet[v >> 18], o[1] = kAlphabet[(v >> 12) & 63];
    o[2] = i + 1 < n ? kAlphabet[(v >> 6) & 63] : '=', o[3] = '=';
    o += 4;
  }
  memcpy(o, tail, sizeof tail - 1);
  *size = (size_t)(o - out) + sizeof tail - 1;
  return out;
}

static void* worker(void* arg) {
  (void)arg;
  struct buffers b;
  memset(&b, 0, sizeof b);
  for (;;) {
    pthread_mutex_lock(&lock);
    /* Steps are handed out one at a time, so a slow picture does not hold up the other worker. */
    size_t i = next_step++;
    pthread_mutex_unlock(&lock);
    if (i >= step_count) break;
    size_t n = frame_png(&steps[i], &b);
    if (html_mode) {
      size_t size = 0;
      char* img = base64_img(b.png, n, &size);
      pthread_mutex_lock(&lock);
      steps[i].out = img, steps[i].out_size = size, steps[i].done = 1;
      pthread_cond_broadcast(&finished);
      pthread_mutex_unlock(&lock);
    } else {
      char name[4200];
      /* Names count from 1 and depend only on the step's place in the list, so the order in which
         workers finish does not matter. */
      snprintf(name, sizeof name, "%s/step_%zu.png", output, i + 1);
      FILE* f = fopen(name, "wb");
      if (!f || fwrite(b.png, 1, n, f) != n || fclose(f) != 0) fail("cannot write", name);
    }
  }
  free(b.file), free(b.raw), free(b.rgba), free(b.filtered), free(b.packed), free(b.png);
  return NULL;
}

int main(int argc, char** argv) {
  if (argc != 4) {
    fputs("usage: tesmora_export_floor html|markdown STEPS-FILE OUTPUT\n", stderr);
    return 2;
  }
  html_mode = !strcmp(argv[1], "html");
  output = argv[3];
  FILE* list = fopen(argv[2], "r");
  if (!list) fail("cannot open", argv[2]);
  size_t cap = 0;
  struct step s;
  memset(&s, 0, sizeof s);
  /* Reading stops at the first entry that does not parse. A path ends at whitespace, and 4095
     characters leave room for the NUL. */
  while (fscanf(list, "%4095s %d %d", s.path, &s.left, &s.top) == 3) {
    if (step_count == cap) steps = realloc(steps, (cap = cap ? cap * 2 : 256) * sizeof *steps);
    steps[step_count++] = s;
  }
  fclose(list);
  FILE* page = NULL;
  if (html_mode) {
    page = fopen(output, "wb");
    if (!page) fail("cannot create", output);
    fputs("<!DOCTYPE html>\n<html><body>\n", page);
  }
  pthread_t threads[THREADS];
  for (int t = 0; t < THREADS; ++t) pthread_create(&threads[t], NULL, worker, NULL);
  /* The page takes the pictures in step order as they come. */
  for (size_t i = 0; html_mode && i < step_count; ++i) {
    pthread_mutex_lock(&lock);
    while (!steps[i].done) pthread_cond_wait(&finished, &lock);
    pthread_mutex_unlock(&lock);
    /* Written without the lock, so workers can go on meanwhile; a worker does not touch a step
       again once it is done. */
    if (fwrite(steps[i].out, 1, steps[i].out_size, page) != steps[i].out_size) fail("cannot write", output);
    free(steps[i].out);
  }
  /* In markdown mode this is the only wait for the workers. It must come before steps is freed, as
     they read from it. */
  for (int t = 0; t < THREADS; ++t) pthread_join(threads[t], NULL);
  if (page) {
    fputs("</body></html>\n", page);
    if (fclose(page) != 0) fail("cannot write", output);
  }
  free(steps);
  return 0;
}
