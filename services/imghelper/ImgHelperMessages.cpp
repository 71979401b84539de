#include <memory>

#include "services/imghelper/ImgHelper.h"
#include "services/imghelper/ImgHelperMessageGroups.h"

namespace dobrelant::services {

// Makes further instances for the "new" entry; the typed interface has only the shared one.
struct ImgHelperFactory {
  static std::shared_ptr<ImgHelper> make() { return std::shared_ptr<ImgHelper>(new ImgHelper()); }
};

const runtime::MessageTable& ImgHelper::messages() {
  static const runtime::MessageTable table = [] {
    runtime::MessageTable t;
    t.add<ImgHelper&()>("shared", [] () -> ImgHelper& { return shared(); });
    t.add<ImgHelper&()>("GetInstance", [] () -> ImgHelper& { return shared(); });
    t.add<std::shared_ptr<ImgHelper>()>("new", [] { return ImgHelperFactory::make(); });
    t.add<std::string()>("LastError", [] { return LastError(); });
    t.add<void(std::string_view)>("setLastError:", [](std::string_view text) { setLastError(text); });
    messages::addSettingsMessages(t);
    messages::addCompressionMessages(t);
    messages::addLoadingMessages(t);
    messages::addTransformMessages(t);
    messages::addDocumentMessages(t);
    return t;
  }();
  return table;
}

}  // namespace dobrelant::services
