// Byte formats of the station: plain functions over byte buffers and small
// structs. Nothing in this folder may use Qt or a window.
#pragma once
