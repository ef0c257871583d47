#pragma once
// The services the conversion of older drawings reaches through
// document/older_drawing_services.h, filled in with the functions that do
// the work: the older conveyance data, usage codes, system numbers and
// variants (parts/), the duct airflow and the route outlines (solids/) and
// the duct junction repairs (this folder).
//
// The automatic architecture conversion does not exist yet: its services
// answer "no automatic architecture" and convert nothing.
//
// UI thread only.

// Installs the services (one object for the process) and the route outline
// builder of the older conveyance conversion. The program calls it once at
// start; calling it again changes nothing.
void InstallOlderDrawingServices();
