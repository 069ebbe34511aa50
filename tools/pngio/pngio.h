#pragma once
// PNG reading and writing shared by the joiner and the converter.
