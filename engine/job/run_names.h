// The final names of one run, shared by all its jobs: a name this run has
// given out is never given again, so no document's file replaces another's.
#pragma once
#include <mutex>
#include <set>
#include <string>

#include "fs/final_names.h"

namespace pelmora {

class RunNames : public FinalNames {
 public:
  explicit RunNames(ExistingFiles existing) : existing_(existing) {}
  bool Claim(const std::u16string& path) override;
  void Release(const std::u16string& path) override;
  ExistingFiles Existing() const override { return existing_; }

 private:
  const ExistingFiles existing_;
  std::mutex mutex_;
  std::set<std::u16string> claimed_;  // by Key()
};

}  // namespace pelmora
