function r = link_results()
% LINK_RESULTS  A short link (the example link cut to 2 spans, 500 m step)
% through all four modules as found on the path, by run_link as found on the
% path, without the run times.
  r = rmfield(run_link(example_link_params(2, 500)), 'time_s');
end
