// The entry functions that make drawing devices and font registries, and the
// module start and stop calls of the two engines that use them.
#pragma once

class CDrawDevice;
class CFontRegistry;
class CPDFDrawDevice;

// Makes a drawing device for a target of the given kind (1: a bitmap
// buffer); the caller attaches the same target to it before drawing. The
// result is null on every failure: 9990048 null target, 9990065 a buffer
// without pixels, 9990052 a reserved-kind target whose first word is zero,
// 7 an unsupported kind or an invalid buffer.
int CreateDrawDevice(int kind, void* target, CDrawDevice** result);
// A device without a target for kind 0 or 1; null otherwise.
CDrawDevice* CreateDrawDeviceOfKind(unsigned kind);
CDrawDevice* CreateDrawDeviceDefault();
CPDFDrawDevice* CreatePDFDrawDevice(unsigned kind);
// A new, empty font registry that the caller owns; null when out of memory.
// Made by the font service (Engine/Render/Font/FontRegistry.cpp), which sits
// above the devices: glyph outlines are written into device paths.
CFontRegistry* CreateFontRegistry();

int DrawDeviceStartup(int* module);
int DrawDeviceStartupPDF(int* module, int reserved);
void DrawDeviceShutdown(int module);
void DrawDeviceShutdownPDF(int module, int reserved);
