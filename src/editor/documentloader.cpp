#include "editor/documentloader.h"

#include <Qsci/qsciscintillabase.h>

#include <new>
#include <utility>

// The editor component's interface for filling a document away from its editor. Its header
// is not installed with the component, so it is declared here as the component declares it,
// under the same name, in the global namespace, so that it is the same type.
class ILoader {
public:
    virtual int Release() = 0;
    virtual int AddData(const char* data, std::ptrdiff_t length) = 0;
    virtual void* ConvertToDocument() = 0;

protected:
    ~ILoader() = default;
};

DocumentLoader::DocumentLoader(DocumentLoader&& other) noexcept
    : Maker(std::exchange(other.Maker, nullptr)), Loader(std::exchange(other.Loader, nullptr)),
      Bytes(std::exchange(other.Bytes, 0)) {}

DocumentLoader& DocumentLoader::operator=(DocumentLoader&& other) noexcept {
    if (this != &other) {
        Release();
        Maker = std::exchange(other.Maker, nullptr);
        Loader = std::exchange(other.Loader, nullptr);
        Bytes = std::exchange(other.Bytes, 0);
    }
    return *this;
}

DocumentLoader::~DocumentLoader() {
    Release();
}

void DocumentLoader::Add(std::string_view text) {
    if (!text.empty() && Loader->AddData(text.data(), static_cast<std::ptrdiff_t>(text.size())) !=
                             QsciScintillaBase::SC_STATUS_OK) {
        throw std::bad_alloc();
    }
    Bytes += text.size();
}

EditorDocument DocumentLoader::Finish() {
    EditorDocument document(Maker, Loader->ConvertToDocument(), Bytes);
    Maker = nullptr;
    Loader = nullptr;
    Bytes = 0;
    return document;
}

void DocumentLoader::Release() {
    if (Loader != nullptr) {
        Loader->Release();
        Loader = nullptr;
    }
}
