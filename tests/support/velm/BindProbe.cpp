/*
 * Binds one XML buffer into a toy root through the Expat parser and the SAX handler, and flattens
 * the result code, dump, log and live count into a BindOutcome.
 */
#include "support/velm/BindProbe.h"

#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Binding/SaxHandler.h"

std::wstring DescribeLog(const CXEKDiagLog& log)
{
    std::wstring out;
    auto& entries = const_cast<CXEKDiagLog&>(log);
    for (int i = 0; i < entries.GetCount(); ++i) {
        const CXEKDiagEntry* entry = entries.EntryAt(i);
        if (!out.empty())
            out += L"; ";
        out += std::to_wstring(entry->level) + L":" + std::to_wstring(entry->code) + L":" +
               entry->text.GetString() + L"@" + entry->elementPath.GetString();
    }
    return out;
}

BindOutcome BindToyXml(const std::string& xml, bool logEnabled, bool refuseItems)
{
    static const ToyBindTree tree;
    BindOutcome outcome;
    CXEKDiagLog log;
    log.enabled = logEnabled;
    {
        // The root lives in its own block so that its destructor has run before ToyLiveObjects is
        // read; children it still owned would otherwise count as alive. The handler, which points
        // at the root and the log, ends earlier still.
        ToyNode root;
        root.refuseItems = refuseItems;
        {
            CXEKSaxHandler handler(tree.Root(), &root, &log);
            CXEKExpatPartParser parser;
            parser.SetHandler(&handler);
            outcome.result = parser.ParseBuffer(xml.data(), static_cast<int64_t>(xml.size()));
        }
        outcome.bound = root.Dump();
    }
    outcome.log = DescribeLog(log);
    outcome.liveAfter = ToyLiveObjects();
    return outcome;
}
