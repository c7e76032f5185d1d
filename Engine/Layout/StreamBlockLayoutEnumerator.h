// The stream block processor's enumerator.
#pragma once

#include "Engine/Layout/IStreamBlockLayoutEnumerator.h"
#include "Engine/Layout/StreamRecordList.h"

class CStreamBlockLayoutEnumerator final : public TStreamRecordEnumerator<IStreamBlockLayoutEnumerator> {};
