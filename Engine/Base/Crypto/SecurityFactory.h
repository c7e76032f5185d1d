// Handlers chosen by the method names of a document's security part. Each
// factory returns a new handler, or null for a name it does not know; names
// compare exactly.
#pragma once

class CWideString;
class ICipherHandler;
class IDigestHandler;
class IKeyDerivation;
class IKeyProvider;

IKeyDerivation* CreateKeyDerivation(const CWideString& name); // "Standard"
ICipherHandler* CreateCipherHandler(const CWideString& name); // "Standard"
IKeyProvider* CreateKeyProvider(const CWideString& name);     // "Standard"
IDigestHandler* CreateDigestHandler(const CWideString& name); // "SHA-1", "MD5", "SHA-256"
