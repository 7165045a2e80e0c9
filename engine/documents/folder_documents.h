// The documents a folder holds, as the window's source field and the command
// line take them from a folder given in their place.
#pragma once
#include <string>
#include <vector>

namespace pelmora {

// Office's owner file of an open document: "~$name.docx".
bool IsOwnerFileName(const std::u16string& bareName);

// Every file in folder (with recursive, in its sub-folders too) that has a
// document extension and is not an owner file, sorted by path in code-unit
// order. False when a folder could not be read whole (see ListFiles: those
// folders go to unreadable when given); what was found stays.
bool ListFolderDocuments(const std::u16string& folder, bool recursive, std::vector<std::u16string>* documents,
                         std::vector<std::u16string>* unreadable = nullptr);

}  // namespace pelmora
