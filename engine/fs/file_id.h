// Which file a path names, as the file system itself tells it: one document
// given twice (by two spellings, another case, an 8.3 name, a link, or a
// folder and a file in it) is one file, whatever the texts say.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelmora {

struct FileId {
  uint64_t volume = 0;  // Windows: the volume's serial number; elsewhere st_dev
  uint64_t index = 0;   // Windows: the file index; elsewhere st_ino
  bool operator<(const FileId& o) const { return volume != o.volume ? volume < o.volume : index < o.index; }
  bool operator==(const FileId& o) const { return volume == o.volume && index == o.index; }
};

// The id of the file at path (links followed); none when it cannot be read.
std::optional<FileId> FileIdOf(const std::u16string& path);

// For each path: true when it is the first to name its file. A path whose
// id cannot be read is always kept: the job says what is wrong with it.
std::vector<bool> FirstMentions(const std::vector<std::u16string>& paths);

}  // namespace pelmora
