#pragma once
// Bend radii of pipes and ducts by size: parts below a size threshold bend
// with the small radius, the others with the large one. Ordinary pipes and
// ducts read "Bendosize", "Bendohankeis", "Bendohankeil"; refrigerant pipes
// "Reibaisize", "Reibaihankeis", "Reibaihankeil" (reals of the Ini store,
// read at each call). A radius of 0 or less falls back to 80 (small) or 150
// (large); a radius above 10000 is limited to 10000; a negative threshold
// counts as 0. UI thread only.

// Threshold 20, radii 80 and 150 when the keys are missing.
double GetDuctBendRadius(double size);
// Threshold 38.1, radii 150 and 200 when the keys are missing.
double GetRefrigerantPipeBendRadius(double size);
