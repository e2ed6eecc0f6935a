#include "platform/Classes.h"

#include <algorithm>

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
