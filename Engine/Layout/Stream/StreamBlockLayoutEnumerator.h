// The stream block processor's enumerator.
#pragma once

#include "Engine/Layout/Stream/IStreamBlockLayoutEnumerator.h"
#include "Engine/Layout/Stream/StreamRecordList.h"

class CStreamBlockLayoutEnumerator final : public TStreamRecordEnumerator<IStreamBlockLayoutEnumerator> {};
