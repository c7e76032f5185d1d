// What the document context asks of its structure document. The structure
// document stands above the binding, so it registers itself as the host when
// it becomes the context's structure document and leaves with it.
#pragma once

class IXEKStructureHost {
public:
    // The structure changed under the document's pages: its companion
    // reloads what it reads from them.
    virtual void StructureChanged() = 0;
    // Drops the laid-out content (mode as the structure document's own
    // UnloadContent takes it).
    virtual int UnloadContent(int mode) = 0;

protected:
    ~IXEKStructureHost() = default;
};
