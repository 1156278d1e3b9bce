// The rendered samples into a WAV or FLAC file with libsndfile.
#include "audio_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "file_name.h"
#include "host/host_types.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Samples converted before libsndfile gets them: a write system call per 64 Ki samples rather
// than per host block.
constexpr int32_t kBatch = 65536;
// x + 1.5 * 2^52 - 1.5 * 2^52 rounds x to an integer, ties to even, exactly as nearbyint does in
// the default rounding mode, for |x| below 2^51: the sum then lies where doubles are integers.
constexpr double kRoundingBias = 6755399441055744.0;
constexpr double kRoundingLimit = 2251799813685248.0;  // 2^51
constexpr double kInt16Scale = 32768.0;
constexpr double kInt24Scale = 8388608.0;
constexpr int32_t kInt24Shift = 8;  // libsndfile takes 24-bit samples in the top of an int

// libsndfile's file operations on the temporary file's descriptor. A write that fails or falls
// short keeps its error, which Complete reports: libsndfile does not check every write it
// makes (not those of the FLAC encoder's last flush at close).
sf_count_t VioLength(void* user) {
  struct stat st;
  return fstat(static_cast<AudioWriter::Sink*>(user)->fd, &st) == 0 ? st.st_size : -1;
}
sf_count_t VioSeek(sf_count_t offset, int whence, void* user) {
  return lseek(static_cast<AudioWriter::Sink*>(user)->fd, offset, whence);
}
sf_count_t VioRead(void* data, sf_count_t count, void* user) {
  auto* sink = static_cast<AudioWriter::Sink*>(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n = read(sink->fd, static_cast<char*>(data) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}
sf_count_t VioWrite(const void* data, sf_count_t count, void* user) {
  auto* sink = static_cast<AudioWriter::Sink*>(user);
  sf_count_t done = 0;
  while (done < count) {
    const ssize_t n = write(sink->fd, static_cast<const char*>(data) + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 bytes to a regular file is a full disk too.
      if (sink->error == 0) sink->error = n < 0 ? errno : ENOSPC;
      break;
    }
    done += n;
  }
  return done;
}
sf_count_t VioTell(void* user) {
  return lseek(static_cast<AudioWriter::Sink*>(user)->fd, 0, SEEK_CUR);
}
SF_VIRTUAL_IO kFileCalls = {VioLength, VioSeek, VioRead, VioWrite, VioTell};

constexpr AudioFormat kFormats[] = {AudioFormat::kWav16, AudioFormat::kWav24,
                                    AudioFormat::kWavFloat, AudioFormat::kFlac16,
                                    AudioFormat::kFlac24};

bool IsWav(AudioFormat f) {
  return f == AudioFormat::kWav16 || f == AudioFormat::kWav24 || f == AudioFormat::kWavFloat;
}

int32_t BytesPerSample(AudioFormat f) {
  switch (f) {
    case AudioFormat::kWav16:
    case AudioFormat::kFlac16:
      return 2;
    case AudioFormat::kWav24:
    case AudioFormat::kFlac24:
      return 3;
    case AudioFormat::kWavFloat:
      return 4;
  }
  return 4;
}

// Float WAV files carry the extensible format header, which players expect for anything but
// 8- and 16-bit integers; RF64 writes that header itself.
int SndfileFormat(AudioFormat f, bool rf64) {
  switch (f) {
    case AudioFormat::kWav16:
      return (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_16;
    case AudioFormat::kWav24:
      return (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAV) | SF_FORMAT_PCM_24;
    case AudioFormat::kWavFloat:
      return (rf64 ? SF_FORMAT_RF64 : SF_FORMAT_WAVEX) | SF_FORMAT_FLOAT;
    case AudioFormat::kFlac16:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    case AudioFormat::kFlac24:
      return SF_FORMAT_FLAC | SF_FORMAT_PCM_24;
  }
  return 0;
}

// x * scale rounded and held inside the signed range of `scale`; counts what had to be held.
int32_t Quantise(double x, double scale, int64_t& clipped) {
  const double y = x * scale;
  if (std::fabs(y) < kRoundingLimit) {
    // nearbyint is a library call that saves and restores the floating-point environment; and
    // loud songs clip often, so the limits are taken without a branch.
    const double q = (y + kRoundingBias) - kRoundingBias;
    const bool high = q > scale - 1.0;
    const bool low = q < -scale;
    clipped += static_cast<int64_t>(high) + static_cast<int64_t>(low);
    const double held = high ? scale - 1.0 : (low ? -scale : q);
    return static_cast<int32_t>(held);
  }
  const double q = std::nearbyint(y);
  if (q > scale - 1.0) {
    ++clipped;
    return static_cast<int32_t>(scale - 1.0);
  }
  if (q < -scale) {
    ++clipped;
    return static_cast<int32_t>(-scale);
  }
  return static_cast<int32_t>(q);
}

#if defined(__SSE2__)
// Samples set in a two-lane comparison mask.
inline int64_t Lanes(__m128d mask) {
  const int bits = _mm_movemask_pd(mask);
  return (bits & 1) + (bits >> 1);
}

// Write's work for 16-bit files four samples at a time, two doubles per register: the peak,
// the samples beyond full scale and Quantise, in the same operations as the scalar loops.
// MAXPD keeps its second operand unless the first is larger, as `a > top ? a : top` does, and
// the largest of a set does not depend on the order it is taken in. Returns the samples done.
int32_t QuantiseShorts(const float* in, int32_t n, double gain, double& top, int64_t& over,
                       int64_t& clipped, short* out) {
  const __m128d factor = _mm_set1_pd(gain);
  const __m128d scale = _mm_set1_pd(kInt16Scale);
  const __m128d bias = _mm_set1_pd(kRoundingBias);
  const __m128d high = _mm_set1_pd(kInt16Scale - 1.0);
  const __m128d low = _mm_set1_pd(-kInt16Scale);
  const __m128d one = _mm_set1_pd(1.0);
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
  __m128d peak = _mm_set1_pd(top);
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 f = _mm_loadu_ps(in + i);
    const __m128d x[2] = {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
    __m128i word[2];
    for (int32_t k = 0; k < 2; ++k) {
      const __m128d v = _mm_mul_pd(x[k], factor);
      const __m128d a = _mm_and_pd(v, magnitude);
      peak = _mm_max_pd(a, peak);
      over += Lanes(_mm_cmpgt_pd(a, one));
      const __m128d y = _mm_mul_pd(v, scale);
      const __m128d q = _mm_sub_pd(_mm_add_pd(y, bias), bias);
      const __m128d up = _mm_cmpgt_pd(q, high);
      const __m128d down = _mm_cmplt_pd(q, low);
      clipped += Lanes(up) + Lanes(down);
      const __m128d held = _mm_or_pd(_mm_or_pd(_mm_and_pd(up, high), _mm_and_pd(down, low)),
                                     _mm_andnot_pd(_mm_or_pd(up, down), q));
      word[k] = _mm_cvttpd_epi32(held);
    }
    // The low 16 bits of each word, which is what the cast to short keeps.
    const __m128i words = _mm_unpacklo_epi64(word[0], word[1]);
    const __m128i low16 = _mm_srai_epi32(_mm_slli_epi32(words, 16), 16);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(low16, low16));
  }
  const double p0 = _mm_cvtsd_f64(peak);
  const double p1 = _mm_cvtsd_f64(_mm_unpackhi_pd(peak, peak));
  top = p1 > p0 ? p1 : p0;
  return i;
}
#endif

}  // namespace

std::string ChooseFormat(const std::string& path, const std::string& formatName,
                         AudioFormat& format) {
  const bool wavName = HasEnding(path, ".wav");
  const bool flacName = HasEnding(path, ".flac");
  if (formatName.empty()) {
    if (!wavName && !flacName) return path + ": name a .wav or .flac file, or choose --format";
    format = wavName ? AudioFormat::kWav16 : AudioFormat::kFlac16;
    return "";
  }
  bool known = false;
  for (AudioFormat f : kFormats) {
    if (formatName == FormatName(f)) {
      format = f;
      known = true;
    }
  }
  if (!known) return "--format " + formatName + ": choose wav16, wav24, wavfloat, flac16 or flac24";
  if (flacName && IsWav(format)) {
    return "--format " + formatName + " writes WAV, but " + path +
           " is a .flac name: choose flac16 or flac24, or name a .wav file";
  }
  if (wavName && !IsWav(format)) {
    return "--format " + formatName + " writes FLAC, but " + path +
           " is a .wav name: choose wav16, wav24 or wavfloat, or name a .flac file";
  }
  return "";
}

const char* FormatName(AudioFormat f) {
  switch (f) {
    case AudioFormat::kWav16:
      return "wav16";
    case AudioFormat::kWav24:
      return "wav24";
    case AudioFormat::kWavFloat:
      return "wavfloat";
    case AudioFormat::kFlac16:
      return "flac16";
    case AudioFormat::kFlac24:
      return "flac24";
  }
  return "?";
}

const char* FormatEnding(AudioFormat f) { return IsWav(f) ? ".wav" : ".flac"; }

double LargestSample(AudioFormat f) {
  switch (f) {
    case AudioFormat::kWav16:
    case AudioFormat::kFlac16:
      return (kInt16Scale - 1.0) / kInt16Scale;
    case AudioFormat::kWav24:
    case AudioFormat::kFlac24:
      return (kInt24Scale - 1.0) / kInt24Scale;
    case AudioFormat::kWavFloat:
      return 0.0;
  }
  return 0.0;
}

std::string AudioWriter::Reserve(const std::string& path) {
  path_ = path;
  return file_.Create(path);
}

std::string AudioWriter::Start(AudioFormat format, int32_t rate, double gainDb,
                               int64_t mostFrames) {
  format_ = format;
  scale_ = std::pow(10.0, gainDb / 20.0) / kFullScale;
  const int64_t wavFrames = wavDataLimit / BytesPerSample(format);
  rf64 = IsWav(format) && mostFrames > wavFrames;
  wavFrameLimit_ = IsWav(format) && !rf64 ? wavFrames : 0;
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SndfileFormat(format, rf64);
  if (!sf_format_check(&info)) return "cannot write " + path_ + ": unsupported format";
  sink_.fd = file_.Descriptor();
  sink_.error = 0;
  sf_ = sf_open_virtual(&kFileCalls, SFM_WRITE, &info, &sink_);
  if (sf_ == nullptr) return "cannot write " + path_ + ": " + sf_strerror(nullptr);
  // The PEAK chunk of a float file carries the time it was written: without it the same song
  // gives the same bytes every time. Readers take the peak from the samples.
  sf_command(sf_, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
  if (format == AudioFormat::kWavFloat) {
    floats_.resize(kBatch);
  } else if (format == AudioFormat::kWav16 || format == AudioFormat::kFlac16) {
    shorts_.resize(kBatch);
  } else {
    ints_.resize(kBatch);
  }
  batched_ = 0;
  return "";
}

std::string AudioWriter::Write(const float* samples, int32_t count) {
  if (wavFrameLimit_ > 0 && frames + count > wavFrameLimit_) {
    return "cannot write " + path_ + ": the audio passes the 4 GiB a WAV file holds";
  }
  for (int32_t done = 0; done < count;) {
    const int32_t n = count - done < kBatch - batched_ ? count - done : kBatch - batched_;
    const float* in = samples + done;
    // Locals, so that the loops keep them in registers.
    double top = peak;
    int64_t over = overFullScale;
    int64_t clips = clipped;
    const bool shorts = format_ == AudioFormat::kWav16 || format_ == AudioFormat::kFlac16;
    int32_t vector = 0;  // samples done four at a time
#if defined(__SSE2__)
    if (shorts) vector = QuantiseShorts(in, n, scale_, top, over, clips, shorts_.data() + batched_);
#endif
    for (int32_t i = vector; i < n; ++i) {
      const double a = std::fabs(in[i] * scale_);
      top = a > top ? a : top;
      over += a > 1.0;
    }
    if (format_ == AudioFormat::kWavFloat) {
      float* f = floats_.data() + batched_;
      for (int32_t i = 0; i < n; ++i) f[i] = static_cast<float>(in[i] * scale_);
    } else if (shorts) {
      short* s = shorts_.data() + batched_;
      for (int32_t i = vector; i < n; ++i) {
        s[i] = static_cast<short>(Quantise(in[i] * scale_, kInt16Scale, clips));
      }
    } else {
      int* s = ints_.data() + batched_;
      for (int32_t i = 0; i < n; ++i) {
        // Two's-complement shift into the top 24 bits of the word.
        s[i] = static_cast<int>(static_cast<uint32_t>(Quantise(in[i] * scale_, kInt24Scale, clips))
                                << kInt24Shift);
      }
    }
    peak = top;
    overFullScale = over;
    clipped = clips;
    batched_ += n;
    frames += n;
    done += n;
    if (batched_ == kBatch) {
      std::string problem = Flush();
      if (!problem.empty()) return problem;
    }
  }
  return "";
}

std::string AudioWriter::Flush() {
  sf_count_t written = 0;
  if (format_ == AudioFormat::kWavFloat) {
    written = sf_write_float(sf_, floats_.data(), batched_);
  } else if (format_ == AudioFormat::kWav16 || format_ == AudioFormat::kFlac16) {
    written = sf_write_short(sf_, shorts_.data(), batched_);
  } else {
    written = sf_write_int(sf_, ints_.data(), batched_);
  }
  const bool complete = written == batched_ && sink_.error == 0;
  batched_ = 0;
  if (sink_.error != 0) return "cannot write " + path_ + ": " + std::strerror(sink_.error);
  if (!complete) return "cannot write " + path_ + ": " + sf_strerror(sf_);
  return "";
}

std::string AudioWriter::Complete() {
  if (batched_ > 0) {
    const std::string problem = Flush();
    if (!problem.empty()) return problem;
  }
  const int err = sf_close(sf_);
  sf_ = nullptr;
  if (sink_.error != 0) return "cannot write " + path_ + ": " + std::strerror(sink_.error);
  if (err != 0) return "cannot write " + path_ + ": " + sf_error_number(err);
  return file_.Complete();
}

AudioWriter::~AudioWriter() {
  if (sf_ != nullptr) sf_close(sf_);
}
