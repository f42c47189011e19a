/*
 * Draws a random UUID and keeps only its text form.
 */
#include "Foundation/NSUUID.h"

#include <uuid/uuid.h>

NSUUID::NSUUID() {
  uuid_t raw;
  uuid_generate_random(raw);
  // 36 characters and the terminating null.
  char text[37];
  uuid_unparse_upper(raw, text);
  text_ = text;
}
