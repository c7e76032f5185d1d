/*
 * Holds at most one book opened without a view, as a backend object made afresh by each open and
 * kept only while that open has succeeded, so the other calls need just a null check.
 */
#include "Classes/Kit/Scene/OrviaKitDoc.h"

std::unique_ptr<OrviaKitDoc> OrviaKitDoc::create() { return std::make_unique<OrviaKitDoc>(); }

void OrviaKitDoc::destroy(std::unique_ptr<OrviaKitDoc> doc) { doc.reset(); }

OrviaKitDoc::~OrviaKitDoc() { close(); }

int32_t OrviaKitDoc::open(const std::u16string& path, int32_t type) { return Open(path, std::nullopt, type); }

int32_t OrviaKitDoc::open(const std::u16string& path, const std::u16string& password, int32_t type)
{
    return Open(path, password, type);
}

int32_t OrviaKitDoc::Open(const std::u16string& path, const std::optional<std::u16string>& password, int32_t type)
{
    // The earlier book goes first, even when the new open then fails.
    close();
    _docType = type;
    const auto backend = OrviaKitBackend();
    _doc = backend ? backend->makeDoc() : nullptr;
    if (!_doc)
        return kMKSceneNoEngine;
    const int32_t result = _doc->open(path, password, type);
    // A failed open drops the object, so getCover then answers an empty image and getDocInfo null.
    if (result != kMKSceneOpened)
        _doc.reset();
    return result;
}

void OrviaKitDoc::close()
{
    if (_doc)
        _doc->close();
    _doc.reset();
}

pf::CImage OrviaKitDoc::getCover(bool rendered, pf::CSize size)
{
    return _doc ? _doc->getCover(rendered, size) : pf::CImage{};
}

std::shared_ptr<OrviaKitDocInfo> OrviaKitDoc::getDocInfo() { return _doc ? _doc->getDocInfo() : nullptr; }
