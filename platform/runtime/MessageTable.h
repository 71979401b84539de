#pragma once
#include <any>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/PlatformError.h"
#include "platform/foundation/Export.h"

DOBRELANT_PUBLIC_BEGIN

namespace dobrelant::runtime {

// The trailing parameter of an entry whose operation can fail with an error object: when the
// caller passes a place, a failing entry stores the error there and answers no object.
using ErrorOut = foundation::PlatformError*;

// The message entries of one class: callables found by their message name ("CompressToJPEG::"),
// for hosts that bind by name at run time. Instance entries take the receiver as their first
// argument. Entries take and answer enumerations as plain integers.
//
// A host looks an entry up with the signature it expects; a name that is missing, or registered
// with another signature, gives null rather than a call with the wrong arguments.
class MessageTable {
 public:
  template <typename Signature>
  void add(std::string name, std::function<Signature> entry) {
    entries_.insert_or_assign(std::move(name), std::any(std::move(entry)));
  }

  template <typename Signature>
  const std::function<Signature>* find(std::string_view name) const {
    const auto found = entries_.find(name);
    return found == entries_.end() ? nullptr : std::any_cast<std::function<Signature>>(&found->second);
  }

  bool responds(std::string_view name) const { return entries_.find(name) != entries_.end(); }
  std::vector<std::string> names() const;

 private:
  std::map<std::string, std::any, std::less<>> entries_;
};

}  // namespace dobrelant::runtime

DOBRELANT_PUBLIC_END
