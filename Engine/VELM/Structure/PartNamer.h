// Hands out unique part names within one package.
#pragma once

class CVPKPackage;

class CXEKPartNamer {
public:
    explicit CXEKPartNamer(CVPKPackage* package) : m_package(package) {}
    virtual ~CXEKPartNamer() = default;
    CXEKPartNamer(const CXEKPartNamer&) = delete;
    CXEKPartNamer& operator=(const CXEKPartNamer&) = delete;

    CVPKPackage* GetPackage() const { return m_package; }

private:
    CVPKPackage* m_package;
};
