function d = link_without_pumps(p)
% LINK_WITHOUT_PUMPS  The same link with its Raman pumps switched off: no
% pump channels (Nch_pump = 0) and empty pump fields of the right shapes.
  d = p;
  d.Nch_pump = 0;
  d.freq_pump_Hz = zeros(1, 0);
  d.direction_pump = zeros(1, 0);
  d.P_pump_W = zeros(p.Nspan + 1, 0);
  d.alpha_pump = zeros(p.Nspan, 0);
end
