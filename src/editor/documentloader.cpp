#include "editor/documentloader.h"

#include "editor/linefoldlevels.h"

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

DocumentLoader::DocumentLoader(const CodeEditor* maker, ILoader* loader, bool foldLevels)
    : Maker(maker), Loader(loader),
      FoldLevels(foldLevels ? std::make_unique<AnswerFoldLevels>() : nullptr) {}

DocumentLoader::DocumentLoader(DocumentLoader&& other) noexcept
    : Maker(std::exchange(other.Maker, nullptr)), Loader(std::exchange(other.Loader, nullptr)),
      Bytes(std::exchange(other.Bytes, 0)), FoldLevels(std::move(other.FoldLevels)) {}

DocumentLoader& DocumentLoader::operator=(DocumentLoader&& other) noexcept {
    if (this != &other) {
        Release();
        Maker = std::exchange(other.Maker, nullptr);
        Loader = std::exchange(other.Loader, nullptr);
        Bytes = std::exchange(other.Bytes, 0);
        FoldLevels = std::move(other.FoldLevels);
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
    if (FoldLevels) {
        FoldLevels->Add(text);
    }
}

EditorDocument DocumentLoader::Finish() {
    std::shared_ptr<LineFoldLevels> foldLevels;
    if (FoldLevels) {
        std::vector<std::uint16_t> levels = FoldLevels->Finish();
        if (!levels.empty()) {
            foldLevels = std::make_shared<LineFoldLevels>(LineFoldLevels{std::move(levels)});
        }
        FoldLevels.reset();
    }
    EditorDocument document(Maker, Loader->ConvertToDocument(), Bytes, std::move(foldLevels));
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
    FoldLevels.reset();
}
