/*
 * Reads one entry of the highest-number table, after the same mode check as SetMaxNumber.
 */
#include "store/store.h"

DbStatus GetMaxNumber(int32_t mode, int32_t modeno, int32_t* value) {
  if (!IsAllowedEntityMode(mode, modeno)) return kStGetMaxNumberBadMode;
  if (value) *value = CurrentStore().MaxNumberTable[mode * 64 + modeno];
  return kDbOk;
}
