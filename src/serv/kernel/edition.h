/* The edition identity: the processor class this library serves. */
#ifndef VEK_EDITION_H
#define VEK_EDITION_H
#ifdef __cplusplus
extern "C" {
#endif
int dll_cpu_version(void);
#ifdef __cplusplus
}
#endif
#endif
