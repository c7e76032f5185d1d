// The editing interface of a page: its boxes, template references, actions
// and animation time line, its page objects, its rotation and the characters
// of its text units. Asked of a page by its interface ID (131).
#pragma once

#include <cstdint>

#include "Engine/Base/DoubleRect.h"

class CXEKFont;
class CXEKPageAnimation;
class CXEKPageObject;
class CXEKTemplatePage;
class IXEKActions;

class IXEKPageEdit {
public:
    // 131 this interface, 53 the page; any other ID is the page's answer.
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKPageEdit() = default;

    // Box type 0 physical, 1 application, 2 content, 3 bleed: the page's
    // own box of the type is made or overwritten. 5 for another type or a
    // null box.
    virtual int SetPageBox(int type, const CDoubleRect* box) = 0;
    // The page's actions, made empty when it has none; null without memory
    // or when the page cannot be loaded.
    virtual IXEKActions* GetOrCreateActions() = 0;
    virtual void RemoveActions() = 0;
    // The same for the page's animation state.
    virtual CXEKPageAnimation* GetOrCreateTimeLine() = 0;
    virtual void RemoveTimeLine() = 0;

    // A new empty page object (its unit and settings are the caller's to
    // give) at the end of the body layer, of the first layer of the type, or
    // of the block with the ID in the layer at the index; in front of before
    // when it is given. out gets the object, or null on failure.
    virtual int NewObject(CXEKPageObject** out) = 0;
    virtual int NewObjectInLayer(int layerType, CXEKPageObject** out) = 0;
    virtual int AddObject(CXEKPageObject** out, CXEKPageObject* before) = 0;
    virtual int AddObjectToLayer(int layerType, CXEKPageObject** out, CXEKPageObject* before) = 0;
    virtual int InsertObject(uint32_t layerIndex, int32_t blockId, CXEKPageObject** out, CXEKPageObject* before) = 0;
    // The first page object with the ID leaves the page and is destroyed;
    // with releaseResource its unit leaves the resources too. 3005 when no
    // object has the ID.
    virtual int RemoveObject(int32_t id, int releaseResource) = 0;
    // The objects of a composite unit's content placed on the page in its
    // stead: the number of objects (out null: the number there are, and
    // nothing changes); -1 for an object that is not a composite with
    // content.
    virtual int ExplodeComposite(CXEKPageObject* object, CXEKPageObject** out) = 0;
    // The objects moved into a new composite unit placed where they were:
    // its page object, or null.
    virtual CXEKPageObject* GroupObjects(CXEKPageObject** objects, uint32_t count) = 0;

    virtual int AppendTemplate(CXEKTemplatePage* templatePage) = 0;
    // An index past the end appends.
    virtual int InsertTemplate(uint32_t index, CXEKTemplatePage* templatePage) = 0;
    virtual int RemoveTemplate(uint32_t index) = 0;
    virtual void ClearTemplates() = 0;
    // The entry at from goes before the entry at to of the list without it.
    virtual int MoveTemplate(uint32_t from, uint32_t to) = 0;

    // Every text unit of the page in the font has each from replaced by to.
    virtual int ReplaceCharInFont(CXEKFont* font, wchar_t from, wchar_t to) = 0;
    virtual int ReplaceChar(int32_t fontId, wchar_t from, wchar_t to) = 0;
    // The page and everything on it turned by the angle about its origin,
    // then moved back to start at the origin.
    virtual int Rotate(double degrees) = 0;
    // The next drawing prepares the content again.
    virtual void DropPrepared() = 0;
};
