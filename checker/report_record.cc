/*
 * Keeps a sequence of report entries as packed bytes, in a buffer that grows up to memory_bytes_
 * and then spills whole to a temporary file. Each entry is a four-byte head, then optional fields
 * (a 32-bit size for large lines, the place, the reason's size), then the line and reason texts.
 * add_any() appends entries; after start_reading(), next_any() decodes them in the order added,
 * with have() refilling the buffer from the file. Errors are sticky: once error_ is set, adding
 * and reading both return false.
 */
#include "checker/report_record.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/file_access.h"

namespace torvex {

ReportRecord::ReportRecord(std::size_t memory_bytes) : memory_bytes_(memory_bytes) {}

ReportRecord::~ReportRecord() {
  if (spilled_ != nullptr) std::fclose(spilled_);
}

// Keeps only the first error, so a later fail(EIO) cannot hide the real cause; errno 0 becomes
// EIO, so error_ is never 0 after a failure.
bool ReportRecord::fail(int error) {
  if (error_ == 0) error_ = error != 0 ? error : EIO;
  return false;
}

bool ReportRecord::add_any(std::uint32_t reports, const Place& at, std::string_view line,
                           std::string_view reason) {
  if (error_ != 0) return false;
  std::uint8_t flags = (at.line != 0 || !at.file.empty() ? kHasPlace : 0) |
                       (!reason.empty() ? kHasReason : 0);
  // Sizes of kLargeSize and up do not fit the two-byte head: the head then holds kLargeSize as a
  // marker and the true size follows in four bytes.
  bool large = line.size() >= kLargeSize;
  // The byte count must match what the puts below write and what next_any() decodes. For example,
  // a 10-byte line with no place and no reason takes 4 + 10 = 14 bytes.
  std::size_t size =
      4 + (large ? 4 : 0) +
      (flags & kHasPlace ? sizeof(const char*) + sizeof(std::size_t) + sizeof(LineNumber)
                         : 0) +
      (flags & kHasReason ? 4 : 0) + line.size() + reason.size();
  if (used_ + size > capacity_) {
    // Growth doubles from 64 KiB: with a 1 MiB bound the capacities run 64, 128, 256, 512 and 1024
    // KiB, each at least used_ + size.
    if (capacity_ < memory_bytes_) {
      // The buffer grows from 64 KiB up to the bound: a small deck keeps a
      // small record.
      std::size_t larger = std::max(
          {std::min(memory_bytes_, std::max<std::size_t>(2 * capacity_, 64 * 1024)),
           used_ + size});
      // Not zeroed: only the bytes the entries fill are ever touched.
      std::unique_ptr<char[]> grown(new char[larger]);
      if (used_ > 0) std::memcpy(grown.get(), buffer_.get(), used_);
      buffer_ = std::move(grown);
      capacity_ = larger;
    } else {
      // At the bound the buffer is written out and reused from its start.
      if (used_ > 0 && !spill()) return false;
      if (size > capacity_) {
        // An entry larger than the buffer (a long include name).
        buffer_.reset(new char[size]);
        capacity_ = size;
      }
    }
  }
  char* out = buffer_.get() + used_;
  auto put = [&](const void* value, std::size_t bytes) {
    // An empty text may have no data at all: memcpy must not see it.
    if (bytes == 0) return;
    std::memcpy(out, value, bytes);
    out += bytes;
  };
  // Reports, flags and the line's size in one four-byte head.
  std::uint16_t small_size = static_cast<std::uint16_t>(large ? kLargeSize : line.size());
  char head[4] = {static_cast<char>(reports), static_cast<char>(flags)};
  std::memcpy(head + 2, &small_size, 2);
  put(head, 4);
  if (large) {
    std::uint32_t line_size = static_cast<std::uint32_t>(line.size());
    put(&line_size, 4);
  }
  // Only the address and size of the file name are stored, not its bytes, so that text must stay
  // valid until the entry is read back.
  if (flags & kHasPlace) {
    const char* file = at.file.data();
    std::size_t file_size = at.file.size();
    put(&file, sizeof file);
    put(&file_size, sizeof file_size);
    put(&at.line, sizeof at.line);
  }
  if (flags & kHasReason) {
    std::uint32_t reason_size = static_cast<std::uint32_t>(reason.size());
    put(&reason_size, 4);
  }
  put(line.data(), line.size());
  put(reason.data(), reason.size());
  used_ += size;
  return true;
}

// Moves the entries in memory to the temporary file.
bool ReportRecord::spill() {
  if (spilled_ == nullptr) {
    errno = 0;
    spilled_ = open_temporary_file();
    if (spilled_ == nullptr) return fail(errno);
  }
  if (std::fwrite(buffer_.get(), 1, used_, spilled_) != used_) return fail(errno);
  used_ = 0;
  return true;
}

bool ReportRecord::start_reading() {
  reading_ = true;
  read_at_ = 0;
  // reading_ is set even on error, but next_any() still refuses because error_ is checked there
  // too.
  if (error_ != 0) return false;
  if (spilled_ == nullptr) {
    file_ended_ = true;  // everything is in memory
    return true;
  }
  // Entries still in memory go to the file after the earlier ones, keeping the order, so reading
  // can start from the file's beginning.
  if (used_ > 0 && !spill()) return false;
  if (std::fflush(spilled_) != 0) return fail(errno);
  std::rewind(spilled_);
  return true;
}

// Makes at least size unread bytes contiguous at read_at_. It moves the rest to the front, grows
// the buffer if needed, and reads as much as fits. It returns false when the data runs out, or
// with an error from fread.
bool ReportRecord::have(std::size_t size) {
  while (used_ - read_at_ < size) {
    if (file_ended_) return false;
    // Keep what is left, read the next large piece behind it.
    std::size_t kept = used_ - read_at_;
    std::memmove(buffer_.get(), buffer_.get() + read_at_, kept);
    read_at_ = 0;
    used_ = kept;
    if (kept + size > capacity_) {
      std::unique_ptr<char[]> larger(new char[kept + size]);
      std::memcpy(larger.get(), buffer_.get(), kept);
      buffer_ = std::move(larger);
      capacity_ = kept + size;
    }
    std::size_t got = std::fread(buffer_.get() + kept, 1, capacity_ - kept, spilled_);
    used_ += got;
    if (got == 0) {
      if (std::ferror(spilled_)) return fail(errno);
      file_ended_ = true;
    }
  }
  return true;
}

bool ReportRecord::next_any(Entry* entry) {
  if (!reading_ || error_ != 0) return false;
  if (!have(4)) {
    // Leftover bytes that do not make a full head mean the record ended inside an entry. A clean
    // end returns false with no error.
    if (read_at_ != used_) fail(EIO);  // an entry cut short
    return false;
  }
  const char* in = buffer_.get() + read_at_;
  std::uint8_t reports = static_cast<std::uint8_t>(in[0]);
  std::uint8_t flags = static_cast<std::uint8_t>(in[1]);
  std::uint16_t small_size;
  std::memcpy(&small_size, in + 2, 2);
  std::size_t fields =
      (small_size == kLargeSize ? 4 : 0) +
      (flags & kHasPlace ? sizeof(const char*) + sizeof(std::size_t) + sizeof(LineNumber)
                         : 0) +
      (flags & kHasReason ? 4 : 0);
  if (!have(4 + fields)) return fail(EIO);
  in = buffer_.get() + read_at_ + 4;
  auto take = [&](void* value, std::size_t bytes) {
    std::memcpy(value, in, bytes);
    in += bytes;
  };
  std::size_t line_size = small_size;
  if (small_size == kLargeSize) {
    std::uint32_t large;
    take(&large, 4);
    line_size = large;
  }
  const char* file = nullptr;
  std::size_t file_size = 0;
  LineNumber line = 0;
  if (flags & kHasPlace) {
    take(&file, sizeof file);
    take(&file_size, sizeof file_size);
    take(&line, sizeof line);
  }
  std::uint32_t reason_size = 0;
  if (flags & kHasReason) take(&reason_size, 4);
  if (!have(4 + fields + line_size + reason_size)) return fail(EIO);
  const char* texts = buffer_.get() + read_at_ + 4 + fields;
  entry->reports = reports;
  entry->at = Place{std::string_view(file, file_size), line};
  entry->line = std::string_view(texts, line_size);
  entry->reason = std::string_view(texts + line_size, reason_size);
  // Entry texts point into buffer_, so they stay valid only until the next call, which may move or
  // replace the buffer.
  read_at_ += 4 + fields + line_size + reason_size;
  return true;
}

}  // namespace torvex
