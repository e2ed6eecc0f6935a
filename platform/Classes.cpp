#include "platform/Classes.h"

#include <algorithm>
#include <string>
#include <utility>

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (owner != nullptr) {
    FDesigning = owner->FDesigning;
    owner->FComponents.push_back(this);
  }
}

TComponent::~TComponent() {
  // Owned components go first, the most recently created first.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    delete last;  // its destructor takes it out of FComponents
  }
  if (FOwner != nullptr) {
    auto& siblings = FOwner->FComponents;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end()) siblings.erase(it);
  }
}

// ---------------------------------------------------------------------------------------------
// TStringList (its file access: platform/FileIO.cpp)

namespace {

// One raising helper for each error the list reports, so that each text stands once; the file
// errors have theirs beside the file access.
[[noreturn]] void RaiseIndexError(int index) {
  throw EStringListError("リストのインデックスが範囲を超えています (" + std::to_string(index) +
                         ")");
}

}  // namespace

const std::string& TStringList::Get(int index) const {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
  return FLines[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, std::string text) {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
  FLines[static_cast<std::size_t>(index)] = std::move(text);
}

int TStringList::Add(std::string text) {
  FLines.push_back(std::move(text));
  return Count() - 1;
}

void TStringList::SetText(const std::string& bytes) {
  FLines.clear();
  const std::size_t end = std::min(bytes.find('\0'), bytes.size());
  std::size_t i = 0;
  while (i < end) {
    const std::size_t start = i;
    while (i < end && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    FLines.emplace_back(bytes, start, i - start);
    // CR LF is one break; a lone CR or a lone LF is one break each.
    if (i < end && bytes[i] == '\r') ++i;
    if (i < end && bytes[i] == '\n') ++i;
  }
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& line : FLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}
