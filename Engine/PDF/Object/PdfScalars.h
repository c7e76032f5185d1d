// The heap forms of the scalar values: integers, reals, booleans, names and
// references. Integers, booleans, names and references normally sit inline
// in a CDPKValue; they become objects only as the whole body of an indirect
// object, so that the body carries its object number and generation. Reals
// are always objects. None of these has an owner.
#pragma once

#include <cstdint>

#include "Engine/PDF/Object/PdfObject.h"

class CDPKValue;

class CDPKInteger final : public CDPKObject {
public:
    // Indirect flag 1.
    static void Create(CDPKValue& out, int number, int generation, int32_t value);
    void Destroy() override;
    int GetType() const override;
    int Write(IDPKCBFileOP* output) override;
    int32_t GetValue() const { return m_value; }

private:
    CDPKInteger(int number, int generation, int32_t value);
    int32_t m_value;
};

class CDPKReal final : public CDPKObject {
public:
    // Indirect unless number is -1, the number the lexer gives every real
    // token.
    static void Create(CDPKValue& out, int number, int generation, double value);
    void Destroy() override;
    int GetType() const override;
    int Write(IDPKCBFileOP* output) override;
    double GetValue() const { return m_value; }

private:
    CDPKReal(int number, int generation, double value);
    double m_value;
};

class CDPKBool final : public CDPKObject {
public:
    // Indirect flag 1.
    static void Create(CDPKValue& out, int number, int generation, bool value);
    void Destroy() override;
    int GetType() const override;
    int Write(IDPKCBFileOP* output) override;
    bool GetValue() const { return m_value != 0; }

private:
    CDPKBool(int number, int generation, bool value);
    uint8_t m_value;
};

class CDPKNameObject final : public CDPKObject {
public:
    // Indirect flag 1; handle is an interned name.
    static void Create(CDPKValue& out, int number, int generation, const char* handle);
    void Destroy() override;
    int GetType() const override;
    int Write(IDPKCBFileOP* output) override;
    const char* GetName() const { return m_name; }

private:
    CDPKNameObject(int number, int generation, const char* handle);
    const char* m_name;
};

class CDPKRef final : public CDPKObject {
public:
    // An indirect object whose body is a reference (indirect flag 1).
    static void CreateIndirect(CDPKValue& out, int number, int generation, int targetNumber, int targetGeneration);
    // A direct reference, as the object parser makes for "n g R": indirect
    // flag 0, number -1, generation 0.
    static void Create(CDPKValue& out, int targetNumber, int targetGeneration);
    // Visits the target.
    void VisitRefs(CDPKRefVisitor* visitor) override;
    void Destroy() override;
    int GetType() const override;
    int Write(IDPKCBFileOP* output) override;
    int GetTargetNumber() const { return m_targetNumber; }
    int GetTargetGeneration() const { return m_targetGeneration; }

private:
    CDPKRef(uint8_t indirect, int number, int generation, int targetNumber, int targetGeneration);
    int32_t m_targetNumber;
    int32_t m_targetGeneration;
};
