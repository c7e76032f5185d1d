/*
 * Rebuilds an engine value as MuPDF objects in an empty document, or walks to an object in an
 * opened file, and has MuPDF load a function from the result. Evaluation then passes the caller's
 * floats straight to that function, with the input and output counts given at construction. A
 * failed load leaves the function pointer null, so Ok must be checked before Evaluate. A function
 * taken from a CMupdfFile borrows that file's context and document, so it must be destroyed before
 * the file.
 */
#include "support/pdf/MupdfFunction.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <mupdf/fitz.h>
#include <mupdf/pdf.h>
}

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

struct CMupdfFunction::State {
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
    pdf_function* function = nullptr;
    int inputs = 0;
    int outputs = 0;
    // False when the context and document belong to a CMupdfFile.
    bool ownsDocument = true;
};

struct CMupdfFile::State {
    fz_context* ctx = nullptr;
    pdf_document* doc = nullptr;
};

CMupdfFile::CMupdfFile(const std::string& path) : m_state(new State)
{
    m_state->ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (m_state->ctx == nullptr)
        return;
    fz_context* ctx = m_state->ctx;
    // MuPDF reports errors by a long jump to fz_catch; a failed open leaves doc null, which Ok
    // reports, while the context stays until the destructor.
    fz_try(ctx) { m_state->doc = pdf_open_document(ctx, path.c_str()); }
    fz_catch(ctx) { m_state->doc = nullptr; }
}

CMupdfFile::~CMupdfFile()
{
    if (m_state->ctx != nullptr) {
        pdf_drop_document(m_state->ctx, m_state->doc);
        fz_drop_context(m_state->ctx);
    }
    delete m_state;
}

bool CMupdfFile::Ok() const { return m_state->doc != nullptr; }

namespace {

constexpr int kMaxDepth = 32;

// The value as a new MuPDF object (references resolved); null for what
// functions never hold.
pdf_obj* Convert(fz_context* ctx, pdf_document* doc, const CDPKValue& value, int depth)
{
    // The top value has depth 0, so values down to depth 32 are converted and anything deeper
    // becomes null. This also ends the recursion on values that contain themselves.
    if (depth > kMaxDepth)
        return nullptr;
    if (value.IsInteger())
        return pdf_new_int(ctx, value.GetInteger());
    if (value.IsReal())
        return pdf_new_real(ctx, float(value.GetReal()));
    // PDF_TRUE and PDF_FALSE are constants without a reference count, so callers may drop them
    // like the new objects of the other branches.
    if (value.IsBool())
        return value.GetBool() ? PDF_TRUE : PDF_FALSE;
    if (value.IsName())
        return pdf_new_name(ctx, value.GetName());
    if (const CDPKString* text = value.GetString())
        return pdf_new_string(ctx, reinterpret_cast<const char*>(text->GetBytes()), size_t(text->GetLength()));
    if (const CDPKArray* array = value.GetArray()) {
        pdf_obj* out = pdf_new_array(ctx, doc, array->GetCount());
        CDPKValue element;
        for (int i = 0; i < array->GetCount(); ++i) {
            array->GetAt(element, i);
            pdf_obj* converted = Convert(ctx, doc, element, depth + 1);
            // An element that can't be converted becomes a PDF null instead of being skipped, so
            // later elements keep their index. The push takes over the reference to converted.
            pdf_array_push_drop(ctx, out, converted != nullptr ? converted : PDF_NULL);
        }
        return out;
    }
    if (CDPKDict* dict = value.GetDict()) {
        pdf_obj* out = pdf_new_dict(ctx, doc, dict->GetCount());
        CDPKValue entry;
        for (int i = 0; i < dict->GetCount(); ++i) {
            const char* key = dict->GetKeyAt(i);
            dict->Get(entry, key);
            pdf_obj* converted = Convert(ctx, doc, entry, depth + 1);
            // A key whose value can't be converted is left out, which for a PDF dictionary means
            // the same as a null entry.
            if (converted != nullptr)
                pdf_dict_put_drop(ctx, out, pdf_new_name(ctx, key), converted);
        }
        return out;
    }
    if (value.IsStream()) {
        CDPKValue dictValue;
        DPKStreamDict(dictValue, value);
        pdf_obj* dict = Convert(ctx, doc, dictValue, depth + 1);
        std::vector<uint8_t> bytes;
        DPKReadStreamData(value, INT32_MAX, bytes);
        fz_buffer* buffer = fz_new_buffer_from_copied_data(ctx, bytes.data(), bytes.size());
        // MuPDF keeps stream data with a numbered object, so the stream is added to the document
        // and the reference to it is returned. The document holds its own references to the buffer
        // and dictionary, hence the two drops.
        pdf_obj* ref = pdf_add_stream(ctx, doc, buffer, dict, 0);
        fz_drop_buffer(ctx, buffer);
        pdf_drop_obj(ctx, dict);
        return ref;
    }
    return nullptr;
}

} // namespace

CMupdfFunction::CMupdfFunction(const CDPKValue& function, int inputs, int outputs) : m_state(new State)
{
    m_state->inputs = inputs;
    m_state->outputs = outputs;
    m_state->ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (m_state->ctx == nullptr)
        return;
    fz_context* ctx = m_state->ctx;
    // Volatile because it is assigned inside fz_try and read after a possible long jump, when an
    // ordinary local could have lost its value.
    pdf_obj* volatile object = nullptr;
    fz_try(ctx)
    {
        m_state->doc = pdf_create_document(ctx);
        object = Convert(ctx, m_state->doc, function, 0);
        m_state->function = pdf_load_function(ctx, object, inputs, outputs);
    }
    // The loaded function doesn't need this reference, so it is dropped on success and failure
    // alike.
    fz_always(ctx) { pdf_drop_obj(ctx, object); }
    fz_catch(ctx) { m_state->function = nullptr; }
}

CMupdfFunction::CMupdfFunction(CMupdfFile& file, int number, const std::vector<std::string>& path, int inputs,
                               int outputs)
    : m_state(new State)
{
    m_state->inputs = inputs;
    m_state->outputs = outputs;
    m_state->ownsDocument = false;
    m_state->ctx = file.m_state->ctx;
    m_state->doc = file.m_state->doc;
    // Covers a file without a context too, since doc is only set once the context exists.
    if (m_state->doc == nullptr)
        return;
    fz_context* ctx = m_state->ctx;
    pdf_obj* volatile holder = nullptr;
    fz_try(ctx)
    {
        holder = pdf_load_object(ctx, m_state->doc, number);
        pdf_obj* at = holder;
        for (const std::string& step : path) {
            // The path {"Functions", "#1"} takes the Functions entry, then its second element.
            // These lookups return borrowed pointers, so holder must stay alive until the function
            // is loaded.
            if (!step.empty() && step[0] == '#')
                at = pdf_array_get(ctx, at, std::atoi(step.c_str() + 1));
            else
                at = pdf_dict_gets(ctx, at, step.c_str());
        }
        // A missing key or index gives null, and further lookups on null give null again, so one
        // check after the loop is enough.
        m_state->function = at != nullptr ? pdf_load_function(ctx, at, inputs, outputs) : nullptr;
    }
    fz_always(ctx) { pdf_drop_obj(ctx, holder); }
    fz_catch(ctx) { m_state->function = nullptr; }
}

CMupdfFunction::~CMupdfFunction()
{
    if (!m_state->ownsDocument) {
        if (m_state->ctx != nullptr)
            pdf_drop_function(m_state->ctx, m_state->function);
    } else if (m_state->ctx != nullptr) {
        // The function and document were allocated from the context, so the context goes last.
        pdf_drop_function(m_state->ctx, m_state->function);
        pdf_drop_document(m_state->ctx, m_state->doc);
        fz_drop_context(m_state->ctx);
    }
    delete m_state;
}

bool CMupdfFunction::Ok() const { return m_state->function != nullptr; }

void CMupdfFunction::Evaluate(const float* in, float* out) const
{
    pdf_eval_function(m_state->ctx, m_state->function, in, m_state->inputs, out, m_state->outputs);
}
